#include "catalog_index.h"

#include <sys/stat.h>

#include <vector>

#include "users_table.h"

namespace tunora_sim::detail {
namespace {

// PRAGMA user_version: which of the steps below a database has had.
constexpr int kCatalogVersion = 4;

// 1: the derived columns, the indexes of the ordered lists, the folded texts.
const char kCatalogSchema[] = R"sql(
ALTER TABLE songs ADD COLUMN folder TEXT NOT NULL DEFAULT '';
ALTER TABLE songs ADD COLUMN added INTEGER NOT NULL DEFAULT 0;
CREATE INDEX songs_by_title ON songs(title, artist, library, id);
CREATE INDEX songs_by_album ON songs(album, library, added);
CREATE INDEX songs_by_artist ON songs(artist, library);
CREATE INDEX songs_by_composer ON songs(composer, library);
CREATE INDEX songs_by_genre ON songs(genre, library);
CREATE INDEX songs_by_folder ON songs(library, folder);
CREATE VIRTUAL TABLE song_text USING fts5(
  library UNINDEXED, id UNINDEXED, title, artist, album, composer, tokenize = 'trigram');
)sql";

// 2: the groups of each field per library with their number of songs and
// newest arrival, so a list of groups and every count read a few rows per
// group instead of every song. Field "library" (value "") counts the songs.
const char kGroupSchema[] = R"sql(
CREATE TABLE song_groups(
  field TEXT NOT NULL, value TEXT NOT NULL, library TEXT NOT NULL, songs INTEGER NOT NULL,
  newest INTEGER NOT NULL, PRIMARY KEY(field, value, library)) WITHOUT ROWID;
INSERT INTO song_groups SELECT 'album', album, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
INSERT INTO song_groups SELECT 'artist', artist, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
INSERT INTO song_groups SELECT 'composer', composer, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
INSERT INTO song_groups SELECT 'genre', genre, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
INSERT INTO song_groups SELECT 'folder', folder, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
INSERT INTO song_groups SELECT 'library', '', library, COUNT(*), MAX(added) FROM songs GROUP BY 3;
)sql";

// 3: the songs counted by the first three characters of their title
// ("title_start"), so a page deep in the list by title skips whole runs of
// titles by their counts and walks the index within one run only.
const char kTitleStartSchema[] = R"sql(
INSERT INTO song_groups SELECT 'title_start', substr(title, 1, 3), library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
)sql";

// 4: albums as one album name by one artist, for the API's album lists:
// "album_artist" (album, US, artist) in the order of names, "artist_album"
// the same pairs by artist, "year_album" (four-digit year, US, album, US,
// artist) and "genre_album" (genre, US, album, US, artist), so each list and
// each artist's or genre's albums are a range of rows.
const char kAlbumSchema[] = R"sql(
INSERT INTO song_groups SELECT 'album_artist', album || char(31) || artist, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
INSERT INTO song_groups SELECT 'artist_album', artist || char(31) || album, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
INSERT INTO song_groups SELECT 'year_album', printf('%04d', year) || char(31) || album || char(31) || artist, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
INSERT INTO song_groups SELECT 'genre_album', genre || char(31) || album || char(31) || artist, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
)sql";

int UserVersion(const Database& db) {
  Statement version(db, "PRAGMA user_version");
  return version.Step() ? static_cast<int>(version.Int(0)) : 0;
}

// The folder of path below base; a file elsewhere is known by its own folder's name.
std::string FolderBelow(const std::string& path, const std::string& base) {
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  if (base.empty() || folder.rfind(base, 0) != 0 ||
      (folder.size() > base.size() && folder[base.size()] != '/'))
    return folder.substr(folder.find_last_of('/') + 1);
  folder = folder.substr(base.size());
  while (!folder.empty() && folder[0] == '/') folder.erase(0, 1);
  return folder;
}

std::string LibraryFolder(const Database& db, const std::string& library) {
  if (library.empty()) return Root() + "/music/shared";
  std::optional<UserRow> user = LoadUser(db, library);
  return user ? user->info.spec.personalLibraryFolder : std::string();
}

// The derived columns and the text row of one song.
void IndexSongText(const Database& db, const TextFolder& folder, const std::string& library, int64_t id) {
  Statement song(db, "SELECT path, title, artist, album, composer FROM songs WHERE library = ? AND id = ?");
  if (!song.Bind(1, library).Bind(2, id).Step())
    throw DatabaseError("database: no song " + std::to_string(id) + " to index");
  std::string path = song.Text(0);
  struct stat status;
  int64_t added = stat(path.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_mtime) : 0;
  Statement derived(db, "UPDATE songs SET folder = ?, added = ? WHERE library = ? AND id = ?");
  derived.Bind(1, FolderBelow(path, LibraryFolder(db, library))).Bind(2, added).Bind(3, library).Bind(4, id);
  derived.Step();
  Statement text(
      db, "INSERT INTO song_text(library, id, title, artist, album, composer) VALUES(?, ?, ?, ?, ?, ?)");
  text.Bind(1, library).Bind(2, id).Bind(3, folder.Fold(song.Text(1))).Bind(4, folder.Fold(song.Text(2)));
  text.Bind(5, folder.Fold(song.Text(3))).Bind(6, folder.Fold(song.Text(4))).Step();
}

}  // namespace

void UpgradeCatalogIndex(Database& db) {
  if (UserVersion(db) >= kCatalogVersion) return;
  Transaction transaction(db);
  int version = UserVersion(db);  // another process may have been first
  if (version < 1) {
    db.Exec(kCatalogSchema);
    std::vector<std::pair<std::string, int64_t>> songs;
    Statement all(db, "SELECT library, id FROM songs");
    while (all.Step()) songs.emplace_back(all.Text(0), all.Int(1));
    TextFolder folder(db.handle());
    for (const auto& [library, id] : songs) IndexSongText(db, folder, library, id);
  }
  if (version < 2) db.Exec(kGroupSchema);
  if (version < 3) db.Exec(kTitleStartSchema);
  if (version < 4) db.Exec(kAlbumSchema);
  if (version < kCatalogVersion)
    db.Exec(("PRAGMA user_version = " + std::to_string(kCatalogVersion)).c_str());
  transaction.Commit();
}

void IndexSong(const Database& db, const TextFolder& folder, const std::string& library, int64_t id) {
  IndexSongText(db, folder, library, id);
  Statement song(
      db,
      "SELECT album, artist, composer, genre, folder, substr(title, 1, 3), added, album || char(31) || "
      "artist, artist || char(31) || album, printf('%04d', year) || char(31) || album || char(31) || "
      "artist, genre || char(31) || album || char(31) || artist FROM songs WHERE library = ? AND id = ?");
  song.Bind(1, library).Bind(2, id).Step();
  Statement count(
      db,
      "INSERT INTO song_groups VALUES(?, ?, ?, 1, ?) ON CONFLICT(field, value, library) DO UPDATE "
      "SET songs = songs + 1, newest = MAX(newest, excluded.newest)");
  const char* fields[] = {"album",      "artist",      "composer",     "genre",
                          "folder",     "title_start", "album_artist", "artist_album",
                          "year_album", "genre_album", "library"};
  const int columns[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, -1};
  for (int field = 0; field < 11; ++field) {
    int column = columns[field];
    count.Bind(1, std::string(fields[field])).Bind(2, column >= 0 ? song.Text(column) : std::string());
    count.Bind(3, library).Bind(4, song.Int(6)).Step();
    count.Reset();
  }
}

void UnindexLibrary(const Database& db, const std::string& library) {
  for (const char* sql :
       {"DELETE FROM song_text WHERE library = ?", "DELETE FROM song_groups WHERE library = ?"}) {
    Statement remove(db, sql);
    remove.Bind(1, library).Step();
  }
}

}  // namespace tunora_sim::detail

#include "catalog_index.h"

#include <sys/stat.h>

#include <vector>

#include "users_table.h"

namespace tunora_sim::detail {
namespace {

// PRAGMA user_version: which of the steps below a database has had.
constexpr int kCatalogVersion = 6;

// 1: the derived columns and the indexes of the ordered lists.
const char kCatalogSchema[] = R"sql(
ALTER TABLE songs ADD COLUMN folder TEXT NOT NULL DEFAULT '';
ALTER TABLE songs ADD COLUMN added INTEGER NOT NULL DEFAULT 0;
CREATE INDEX songs_by_title ON songs(title, artist, library, id);
CREATE INDEX songs_by_album ON songs(album, library, added);
CREATE INDEX songs_by_artist ON songs(artist, library);
CREATE INDEX songs_by_composer ON songs(composer, library);
CREATE INDEX songs_by_genre ON songs(genre, library);
CREATE INDEX songs_by_folder ON songs(library, folder);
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

// 5: what a scan of a music folder fills (see tunora_host::SongDetails), and
// "album_by", the artist an album is listed under (AlbumArtistOf), which
// the groups of albums and artists use from now on: for the songs of an
// older database it is their artist, so their groups stay as they were.
// The folded texts (song_text, a trigram full-text table keyed by the
// song's rowid) gain the album artist; they are filled again after this.
// "song_ids" keeps the highest id a library gave, so a removed song's id
// is never given again.
const char kScanSchema[] = R"sql(
ALTER TABLE songs ADD COLUMN album_artist TEXT NOT NULL DEFAULT '';
ALTER TABLE songs ADD COLUMN album_by TEXT NOT NULL DEFAULT '';
ALTER TABLE songs ADD COLUMN genres TEXT NOT NULL DEFAULT '';
ALTER TABLE songs ADD COLUMN track_total INTEGER NOT NULL DEFAULT 0;
ALTER TABLE songs ADD COLUMN disc INTEGER NOT NULL DEFAULT 0;
ALTER TABLE songs ADD COLUMN disc_total INTEGER NOT NULL DEFAULT 0;
ALTER TABLE songs ADD COLUMN compilation INTEGER NOT NULL DEFAULT 0;
ALTER TABLE songs ADD COLUMN lyrics TEXT NOT NULL DEFAULT '';
ALTER TABLE songs ADD COLUMN synced_lyrics TEXT NOT NULL DEFAULT '';
ALTER TABLE songs ADD COLUMN track_gain REAL;
ALTER TABLE songs ADD COLUMN track_peak REAL;
ALTER TABLE songs ADD COLUMN album_gain REAL;
ALTER TABLE songs ADD COLUMN album_peak REAL;
ALTER TABLE songs ADD COLUMN suffix TEXT NOT NULL DEFAULT '';
ALTER TABLE songs ADD COLUMN content_type TEXT NOT NULL DEFAULT '';
ALTER TABLE songs ADD COLUMN duration_ms INTEGER NOT NULL DEFAULT 0;
ALTER TABLE songs ADD COLUMN channels INTEGER NOT NULL DEFAULT 0;
ALTER TABLE songs ADD COLUMN mtime_ns INTEGER NOT NULL DEFAULT 0;
ALTER TABLE songs ADD COLUMN rel_path TEXT NOT NULL DEFAULT '';
ALTER TABLE songs ADD COLUMN embedded_picture INTEGER NOT NULL DEFAULT 0;
ALTER TABLE songs ADD COLUMN folder_picture TEXT NOT NULL DEFAULT '';
UPDATE songs SET album_by = artist, genres = genre, duration_ms = duration * 1000;
CREATE UNIQUE INDEX songs_by_file ON songs(library, rel_path) WHERE rel_path <> '';
CREATE INDEX songs_by_album_by ON songs(album_by, library);
CREATE INDEX songs_of_album ON songs(album, album_by, library);
DROP INDEX songs_by_artist;
CREATE TABLE song_ids(library TEXT PRIMARY KEY, last INTEGER NOT NULL) WITHOUT ROWID;
DROP TABLE IF EXISTS song_text;
CREATE VIRTUAL TABLE song_text USING fts5(
  library UNINDEXED, id UNINDEXED, title, artist, album, composer, album_by, tokenize = 'trigram');
)sql";

// 6: a count of the changes to whatever the catalogue answers show,
// raised by triggers in the writing transaction itself, so that no write
// path can miss it: a reader that finds the same count finds the same
// catalogue. (In write-ahead mode the header's change counter moves only
// at checkpoints.)
const char kChangeSchema[] = R"sql(
CREATE TABLE catalog_changes(count INTEGER NOT NULL);
INSERT INTO catalog_changes VALUES(0);
)sql";
const char* const kChangedTables[] = {"songs", "users", "song_groups"};

void CountChanges(Database& db) {
  db.Exec(kChangeSchema);
  for (const char* table : kChangedTables)
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
      std::string sql = std::string("CREATE TRIGGER ") + table + "_" + event + "_counted AFTER " + event +
                        " ON " + table + " BEGIN UPDATE catalog_changes SET count = count + 1; END";
      db.Exec(sql.c_str());
    }
}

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

// The folder below its library of a song at path; a scanned song's is the
// folder of its path below the music folder.
std::string FolderOf(const Database& db, const std::string& library, const std::string& path,
                     const std::string& relativePath) {
  if (relativePath.empty()) return FolderBelow(path, LibraryFolder(db, library));
  size_t slash = relativePath.find_last_of('/');
  return slash == std::string::npos ? std::string() : relativePath.substr(0, slash);
}

// The folder and, for a song that has none yet, the arrival of the song
// with rowid: its file's modification time now.
void DeriveColumns(const Database& db, int64_t rowid, const std::string& folder, const std::string& path,
                   int64_t mtimeNs) {
  struct stat status;
  int64_t added = mtimeNs > 0                        ? mtimeNs / 1000000000
                  : stat(path.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_mtime)
                                                     : 0;
  Statement derived(
      db, "UPDATE songs SET folder = ?, added = CASE added WHEN 0 THEN ? ELSE added END WHERE rowid = ?");
  derived.Bind(1, folder).Bind(2, added).Bind(3, rowid).Step();
}

// The folded texts of the song with rowid, which search reads.
void InsertText(const Database& db, const TextFolder& folder, int64_t rowid) {
  Statement song(db,
                 "SELECT library, id, title, artist, album, composer, album_by FROM songs WHERE rowid = ?");
  if (!song.Bind(1, rowid).Step()) throw DatabaseError("database: no song to index");
  Statement text(db,
                 "INSERT INTO song_text(rowid, library, id, title, artist, album, composer, album_by) "
                 "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
  text.Bind(1, rowid).Bind(2, song.Text(0)).Bind(3, song.Int(1));
  for (int column = 2; column <= 6; ++column) text.Bind(column + 2, folder.Fold(song.Text(column)));
  text.Step();
}

std::vector<int64_t> AllRowids(const Database& db) {
  std::vector<int64_t> rowids;
  Statement all(db, "SELECT rowid FROM songs");
  while (all.Step()) rowids.push_back(all.Int(0));
  return rowids;
}

// The groups a song counts in: their field names, and the values of one
// song in the same order (the last, "library", counts every song), then
// its arrival and its library.
const char* const kGroupFields[] = {"album",      "artist",      "composer",     "genre",
                                    "folder",     "title_start", "album_artist", "artist_album",
                                    "year_album", "genre_album", "library"};
const char kGroupValues[] =
    "SELECT album, album_by, composer, genre, folder, substr(title, 1, 3), album || char(31) || album_by, "
    "album_by || char(31) || album, printf('%04d', year) || char(31) || album || char(31) || album_by, "
    "genre || char(31) || album || char(31) || album_by, '', added, library FROM songs WHERE rowid = ?";
constexpr int kGroupCount = sizeof kGroupFields / sizeof kGroupFields[0];

// Adds (step 1) or takes (step -1) the song with rowid to or from its groups.
void CountInGroups(const Database& db, int64_t rowid, int step) {
  Statement song(db, kGroupValues);
  if (!song.Bind(1, rowid).Step()) throw DatabaseError("database: no song to count");
  std::string library = song.Text(kGroupCount + 1);
  Statement add(
      db,
      "INSERT INTO song_groups VALUES(?1, ?2, ?3, 1, ?4) ON CONFLICT(field, value, library) DO UPDATE "
      "SET songs = songs + 1, newest = MAX(newest, excluded.newest)");
  // A group's newest arrival stays what it was when one of its songs goes:
  // it only orders the lists of the newest albums.
  Statement take(db,
                 "UPDATE song_groups SET songs = songs - 1 WHERE field = ?1 AND value = ?2 AND library = ?3");
  Statement drop(db,
                 "DELETE FROM song_groups WHERE field = ?1 AND value = ?2 AND library = ?3 AND songs <= 0");
  for (int field = 0; field < kGroupCount; ++field) {
    for (Statement* statement :
         step > 0 ? std::vector<Statement*>{&add} : std::vector<Statement*>{&take, &drop}) {
      statement->Bind(1, std::string(kGroupFields[field])).Bind(2, song.Text(field)).Bind(3, library);
      if (statement == &add) statement->Bind(4, song.Int(kGroupCount));
      statement->Step();
      statement->Reset();
    }
  }
}

}  // namespace

void UpgradeCatalogIndex(Database& db) {
  if (UserVersion(db) >= kCatalogVersion) return;
  Transaction transaction(db);
  int version = UserVersion(db);  // another process may have been first
  if (version < 1) {
    db.Exec(kCatalogSchema);
    Statement song(db, "SELECT library, path FROM songs WHERE rowid = ?");
    for (int64_t rowid : AllRowids(db)) {
      song.Bind(1, rowid).Step();
      DeriveColumns(db, rowid, FolderOf(db, song.Text(0), song.Text(1), ""), song.Text(1), 0);
      song.Reset();
    }
  }
  if (version < 2) db.Exec(kGroupSchema);
  if (version < 3) db.Exec(kTitleStartSchema);
  if (version < 4) db.Exec(kAlbumSchema);
  if (version < 5) {
    db.Exec(kScanSchema);
    db.Exec("INSERT INTO song_ids SELECT library, MAX(id) FROM songs GROUP BY library");
    TextFolder folder(db.handle());
    for (int64_t rowid : AllRowids(db)) InsertText(db, folder, rowid);
  }
  if (version < 6) CountChanges(db);
  if (version < kCatalogVersion)
    db.Exec(("PRAGMA user_version = " + std::to_string(kCatalogVersion)).c_str());
  transaction.Commit();
}

std::string CatalogChanges(const Database& db, const std::string& path) {
  struct stat status;
  Statement count(db, "SELECT count FROM catalog_changes");
  if (stat(path.c_str(), &status) != 0 || !count.Step()) throw DatabaseError("database: no change count");
  // The file's identity too: a database put in its place counts from its own start.
  return std::to_string(status.st_dev) + "." + std::to_string(status.st_ino) + "." +
         std::to_string(count.Int(0));
}

void IndexSong(const Database& db, const TextFolder& folder, int64_t rowid) {
  Statement song(db, "SELECT library, path, rel_path, mtime_ns FROM songs WHERE rowid = ?");
  if (!song.Bind(1, rowid).Step()) throw DatabaseError("database: no song to index");
  DeriveColumns(db, rowid, FolderOf(db, song.Text(0), song.Text(1), song.Text(2)), song.Text(1), song.Int(3));
  InsertText(db, folder, rowid);
  CountInGroups(db, rowid, 1);
}

void UnindexSong(const Database& db, int64_t rowid) {
  CountInGroups(db, rowid, -1);
  Statement text(db, "DELETE FROM song_text WHERE rowid = ?");
  text.Bind(1, rowid).Step();
}

void UnindexLibrary(const Database& db, const std::string& library) {
  for (const char* sql :
       {"DELETE FROM song_text WHERE library = ?", "DELETE FROM song_groups WHERE library = ?"}) {
    Statement remove(db, sql);
    remove.Bind(1, library).Step();
  }
}

}  // namespace tunora_sim::detail

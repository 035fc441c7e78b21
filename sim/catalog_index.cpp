#include "catalog_index.h"

#include <sys/stat.h>

#include <vector>

#include "users_table.h"

namespace tunora_sim::detail {
namespace {

// Bumped when the derived columns change; PRAGMA user_version holds it.
constexpr int kCatalogVersion = 1;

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

}  // namespace

void UpgradeCatalogIndex(Database& db) {
  if (UserVersion(db) >= kCatalogVersion) return;
  Transaction transaction(db);
  if (UserVersion(db) >= kCatalogVersion) return;  // another process was first
  db.Exec(kCatalogSchema);
  std::vector<std::pair<std::string, int64_t>> songs;
  Statement all(db, "SELECT library, id FROM songs");
  while (all.Step()) songs.emplace_back(all.Text(0), all.Int(1));
  TextFolder folder(db.handle());
  for (const auto& [library, id] : songs) IndexSong(db, folder, library, id);
  db.Exec(("PRAGMA user_version = " + std::to_string(kCatalogVersion)).c_str());
  transaction.Commit();
}

void IndexSong(const Database& db, const TextFolder& folder, const std::string& library, int64_t id) {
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

void UnindexLibrary(const Database& db, const std::string& library) {
  Statement remove(db, "DELETE FROM song_text WHERE library = ?");
  remove.Bind(1, library).Step();
}

}  // namespace tunora_sim::detail

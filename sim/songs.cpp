// Songs of the shared library and of the users' personal libraries, as the
// admin side and a scan of a music folder write them.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "catalog_index.h"
#include "catalog_rows.h"
#include "database.h"
#include "users_table.h"

namespace tunora_sim {

using detail::Database;
using detail::Statement;
using detail::Transaction;

namespace {

// The batch size from which AddSongs writes the log back after its commit: 1000 songs do it, 999
// do not.
constexpr size_t kBulkSongs = 1000;

// The placeholders of the detail columns.
std::string DetailPlaceholders() {
  std::string marks;
  for (int i = 0; i < detail::kDetailColumnCount; ++i) marks += i > 0 ? ", ?" : "?";
  return marks;
}

// A spec made whole: the fields it leaves to the stand-in filled in.
SongSpec Completed(const Database& db, const SongSpec& given) {
  if (given.path.empty()) throw std::runtime_error("a song needs a file path");
  if (!given.owner.empty() && !detail::LoadUser(db, given.owner))
    throw std::runtime_error("no user '" + given.owner + "' for a personal song");
  SongSpec song = given;
  std::string name = song.path.substr(song.path.find_last_of('/') + 1);
  if (song.title.empty()) song.title = name;
  if (song.genre.empty() && !song.genres.empty()) song.genre = song.genres.front();
  if (!song.genre.empty() && (song.genres.empty() || song.genres.front() != song.genre)) {
    song.genres.erase(std::remove(song.genres.begin(), song.genres.end(), song.genre), song.genres.end());
    song.genres.insert(song.genres.begin(), song.genre);
  }
  if (song.duration == 0) song.duration = (song.durationMs + 500) / 1000;
  if (song.durationMs == 0) song.durationMs = song.duration * 1000;
  struct stat status;
  if (song.fileSize == 0 && stat(song.path.c_str(), &status) == 0) song.fileSize = status.st_size;
  size_t dot = name.find_last_of('.');
  if (song.suffix.empty() && dot != std::string::npos && dot > 0) {
    song.suffix = name.substr(dot + 1);
    for (char& c : song.suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return song;
}

// The id the next song of a library gets: above every id it ever gave.
uint32_t NextId(const Database& db, const std::string& library) {
  Statement next(db,
                 "SELECT MAX(COALESCE((SELECT MAX(id) FROM songs WHERE library = ?1), 0), "
                 "COALESCE((SELECT last FROM song_ids WHERE library = ?1), 0)) + 1");
  next.Bind(1, library).Step();
  return static_cast<uint32_t>(next.Int(0));
}

uint32_t InsertSong(const Database& db, const detail::TextFolder& folder, const SongSpec& given) {
  SongSpec song = Completed(db, given);
  uint32_t id;
  if (song.id) {
    id = *song.id;
    Statement taken(db, "SELECT 1 FROM songs WHERE library = ? AND id = ?");
    if (taken.Bind(1, song.owner).Bind(2, static_cast<int64_t>(id)).Step())
      throw std::runtime_error("song id " + std::to_string(id) + " is taken");
  } else {
    id = NextId(db, song.owner);
  }
  Statement insert(db, ("INSERT INTO songs(library, id, path, album_by, " + detail::DetailColumns("") +
                        ") VALUES(?, ?, ?, ?, " + DetailPlaceholders() + ")")
                           .c_str());
  insert.Bind(1, song.owner).Bind(2, static_cast<int64_t>(id)).Bind(3, song.path);
  insert.Bind(4, tunora_host::AlbumArtistOf(song));
  detail::BindDetails(insert, 5, song);
  insert.Step();
  Statement given_id(db,
                     "INSERT INTO song_ids VALUES(?, ?) ON CONFLICT(library) DO UPDATE SET last = "
                     "MAX(last, excluded.last)");
  given_id.Bind(1, song.owner).Bind(2, static_cast<int64_t>(id)).Step();
  Statement rowid(db, "SELECT rowid FROM songs WHERE library = ? AND id = ?");
  rowid.Bind(1, song.owner).Bind(2, static_cast<int64_t>(id)).Step();
  detail::IndexSong(db, folder, rowid.Int(0));
  return id;
}

// A bulk load writes its pages into the database file now, so the next
// processes do not each look through a log of megabytes.
void CheckpointAfter(Database& db, size_t songs) {
  if (songs >= kBulkSongs) db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// The scanned song of a library at relativePath: its rowid and id.
std::optional<std::pair<int64_t, uint32_t>> FindScanned(const Database& db, const std::string& owner,
                                                        const std::string& relativePath) {
  Statement find(db, "SELECT rowid, id FROM songs WHERE library = ? AND rel_path = ? AND rel_path <> ''");
  if (!find.Bind(1, owner).Bind(2, relativePath).Step()) return std::nullopt;
  return std::make_pair(find.Int(0), static_cast<uint32_t>(find.Int(1)));
}

void RemoveRow(const Database& db, int64_t rowid) {
  detail::UnindexSong(db, rowid);
  Statement remove(db, "DELETE FROM songs WHERE rowid = ?");
  remove.Bind(1, rowid).Step();
}

}  // namespace

uint32_t AddSong(const SongSpec& spec) { return AddSongs({spec}).front(); }

std::vector<uint32_t> AddSongs(const std::vector<SongSpec>& specs) {
  Database db(true);
  Transaction transaction(db);
  detail::TextFolder folder(db.handle());
  std::vector<uint32_t> ids;
  for (const SongSpec& spec : specs) ids.push_back(InsertSong(db, folder, spec));
  transaction.Commit();
  CheckpointAfter(db, specs.size());
  return ids;
}

std::vector<SongSpec> ListSongs(const std::string& owner) {
  Database db(true);
  Statement query(
      db, ("SELECT id, path, " + detail::DetailColumns("") + " FROM songs WHERE library = ? ORDER BY id")
              .c_str());
  query.Bind(1, owner);
  std::vector<SongSpec> songs;
  while (query.Step()) {
    SongSpec song;
    song.id = static_cast<uint32_t>(query.Int(0));
    song.owner = owner;
    song.path = query.Text(1);
    detail::ReadDetails(query, 2, song);
    songs.push_back(song);
  }
  return songs;
}

void ForEachScannedFile(const std::string& owner, const std::function<void(const ScannedFile&)>& visit) {
  Database db(true);
  Statement query(db,
                  "SELECT id, rel_path, file_size, mtime_ns FROM songs WHERE library = ? AND rel_path <> '' "
                  "ORDER BY rel_path");
  query.Bind(1, owner);
  while (query.Step())
    visit({static_cast<uint32_t>(query.Int(0)), query.Text(1), query.Int(2), query.Int(3)});
}

std::vector<ScannedFile> ListScannedFiles(const std::string& owner) {
  std::vector<ScannedFile> files;
  ForEachScannedFile(owner, [&files](const ScannedFile& file) { files.push_back(file); });
  return files;
}

std::optional<ScannedFile> FindScannedFile(const std::string& owner, const std::string& relativePath) {
  Database db(true);
  Statement query(
      db,
      "SELECT id, rel_path, file_size, mtime_ns FROM songs WHERE library = ? AND rel_path = ? AND "
      "rel_path <> ''");
  if (!query.Bind(1, owner).Bind(2, relativePath).Step()) return std::nullopt;
  return ScannedFile{static_cast<uint32_t>(query.Int(0)), query.Text(1), query.Int(2), query.Int(3)};
}

ScanWrite UpsertScannedSongs(const std::vector<SongSpec>& specs) {
  Database db(true);
  Transaction transaction(db);
  detail::TextFolder folder(db.handle());
  Statement update(db, ("UPDATE songs SET path = ?, album_by = ?, (" + detail::DetailColumns("") + ") = (" +
                        DetailPlaceholders() + ") WHERE rowid = ?")
                           .c_str());
  ScanWrite written;
  for (const SongSpec& spec : specs) {
    if (spec.relativePath.empty())
      throw std::runtime_error("a scanned song needs its path below the music folder");
    std::optional<std::pair<int64_t, uint32_t>> known = FindScanned(db, spec.owner, spec.relativePath);
    if (!known) {
      SongSpec fresh = spec;
      fresh.id.reset();
      written.ids.push_back(InsertSong(db, folder, fresh));
      ++written.added;
      continue;
    }
    SongSpec song = Completed(db, spec);
    detail::UnindexSong(db, known->first);
    update.Bind(1, song.path).Bind(2, tunora_host::AlbumArtistOf(song));
    detail::BindDetails(update, 3, song);
    update.Bind(3 + detail::kDetailColumnCount, known->first).Step();
    update.Reset();
    detail::IndexSong(db, folder, known->first);
    written.ids.push_back(known->second);
    ++written.updated;
  }
  transaction.Commit();
  CheckpointAfter(db, specs.size());
  return written;
}

uint32_t UpsertScannedSong(const SongSpec& spec) { return UpsertScannedSongs({spec}).ids.front(); }

uint32_t RemoveScannedSongs(const std::string& owner, const std::vector<std::string>& paths) {
  Database db(true);
  Transaction transaction(db);
  uint32_t removed = 0;
  for (const std::string& path : paths) {
    std::optional<std::pair<int64_t, uint32_t>> known = FindScanned(db, owner, path);
    if (!known) continue;
    RemoveRow(db, known->first);
    ++removed;
  }
  transaction.Commit();
  return removed;
}

uint32_t RemoveScannedSongsNotIn(const std::string& owner, const std::set<std::string>& keep) {
  Database db(true);
  Transaction transaction(db);
  std::vector<int64_t> gone;
  Statement all(db, "SELECT rowid, rel_path FROM songs WHERE library = ? AND rel_path <> ''");
  all.Bind(1, owner);
  while (all.Step())
    if (keep.count(all.Text(1)) == 0) gone.push_back(all.Int(0));
  for (int64_t rowid : gone) RemoveRow(db, rowid);
  transaction.Commit();
  return static_cast<uint32_t>(gone.size());
}

}  // namespace tunora_sim

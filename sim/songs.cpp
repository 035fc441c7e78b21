// Songs of the shared library and of the users' personal libraries.
#include <sys/stat.h>

#include "catalog_index.h"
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

// Adds one row in the caller's transaction and indexes it through the folder the whole batch
// shares. An empty path, an unknown owner or a taken id throws before the insert. An empty owner
// means the shared library and skips the user check.
uint32_t InsertSong(const Database& db, const detail::TextFolder& folder, const SongSpec& given) {
  if (given.path.empty()) throw std::runtime_error("a song needs a file path");
  if (!given.owner.empty() && !detail::LoadUser(db, given.owner))
    throw std::runtime_error("no user '" + given.owner + "' for a personal song");
  uint32_t id;
  // Ids are unique within a library only: both queries filter by owner, so the shared library and
  // a user can each hold a song 1.
  if (given.id) {
    id = *given.id;
    Statement taken(db, "SELECT 1 FROM songs WHERE library = ? AND id = ?");
    if (taken.Bind(1, given.owner).Bind(2, static_cast<int64_t>(id)).Step())
      throw std::runtime_error("song id " + std::to_string(id) + " is taken");
  } else {
    // MAX is NULL for an empty library, and COALESCE turns it into 0, so the first id is 1. With
    // songs 1 and 7 the next is 8; gaps are not filled.
    Statement next(db, "SELECT COALESCE(MAX(id), 0) + 1 FROM songs WHERE library = ?");
    next.Bind(1, given.owner).Step();
    id = static_cast<uint32_t>(next.Int(0));
  }
  int64_t size = given.fileSize;
  struct stat status;
  // A size of 0 counts as not given. The file need not exist: when stat fails, the size stays 0.
  if (size == 0 && stat(given.path.c_str(), &status) == 0) size = status.st_size;
  std::string title = given.title;
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so "a.mp3" stays whole while
  // "/music/a.mp3" gives "a.mp3".
  if (title.empty()) title = given.path.substr(given.path.find_last_of('/') + 1);
  Statement insert(
      db,
      "INSERT INTO songs(library, id, path, title, artist, album, genre, duration, track, year, "
      "bitrate, sample_rate, file_size, composer) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  insert.Bind(1, given.owner).Bind(2, static_cast<int64_t>(id)).Bind(3, given.path).Bind(4, title);
  insert.Bind(5, given.artist).Bind(6, given.album).Bind(7, given.genre).Bind(8, given.duration);
  insert.Bind(9, given.track).Bind(10, given.year).Bind(11, given.bitrate).Bind(12, given.sampleRate);
  insert.Bind(13, size).Bind(14, given.composer).Step();
  detail::IndexSong(db, folder, given.owner, id);
  return id;
}

}  // namespace

uint32_t AddSong(const SongSpec& spec) { return AddSongs({spec}).front(); }

// Returns the ids in the order of specs. One transaction covers the batch, so a song that throws
// ends the call before Commit.
std::vector<uint32_t> AddSongs(const std::vector<SongSpec>& specs) {
  Database db(true);
  Transaction transaction(db);
  detail::TextFolder folder(db.handle());
  std::vector<uint32_t> ids;
  for (const SongSpec& spec : specs) ids.push_back(InsertSong(db, folder, spec));
  transaction.Commit();
  // A bulk load writes its pages into the database file now, so the next
  // processes do not each look through a log of megabytes.
  if (specs.size() >= kBulkSongs) db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  return ids;
}

std::vector<SongSpec> ListSongs(const std::string& owner) {
  Database db(true);
  // The column order here fixes the numbers read below; change both together.
  Statement query(
      db,
      "SELECT id, path, title, artist, album, genre, duration, track, year, bitrate, sample_rate, "
      "file_size, composer FROM songs WHERE library = ? ORDER BY id");
  query.Bind(1, owner);
  std::vector<SongSpec> songs;
  while (query.Step()) {
    SongSpec song;
    song.id = static_cast<uint32_t>(query.Int(0));
    song.owner = owner;
    song.path = query.Text(1);
    song.title = query.Text(2);
    song.artist = query.Text(3);
    song.album = query.Text(4);
    song.genre = query.Text(5);
    song.duration = static_cast<uint32_t>(query.Int(6));
    song.track = static_cast<uint32_t>(query.Int(7));
    song.year = static_cast<uint32_t>(query.Int(8));
    song.bitrate = static_cast<uint32_t>(query.Int(9));
    song.sampleRate = static_cast<uint32_t>(query.Int(10));
    song.fileSize = query.Int(11);
    song.composer = query.Text(12);
    songs.push_back(song);
  }
  return songs;
}

}  // namespace tunora_sim

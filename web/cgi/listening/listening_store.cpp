#include "web/cgi/listening/listening_store.h"

#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "web/cgi/accounts/state_files.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/state/state_folder.h"

namespace tunora_web {
namespace {

constexpr char kStoreFile[] = "listening.db";
constexpr int kSchemaVersion = 1;
// Writers wait for one another this long: each holds the file for
// a few hundred microseconds.
constexpr int kBusyMilliseconds = 3000;

constexpr char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS stars(user TEXT NOT NULL, kind INTEGER NOT NULL, item TEXT NOT NULL,
  at INTEGER NOT NULL, PRIMARY KEY(user, kind, item)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS stars_newest ON stars(user, kind, at DESC, item);
CREATE TABLE IF NOT EXISTS ratings(user TEXT NOT NULL, kind INTEGER NOT NULL, item TEXT NOT NULL,
  rating INTEGER NOT NULL, PRIMARY KEY(user, kind, item)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS plays(user TEXT NOT NULL, song TEXT NOT NULL, album TEXT NOT NULL,
  artist TEXT NOT NULL, count INTEGER NOT NULL, last INTEGER NOT NULL, PRIMARY KEY(user, song)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS plays_recent ON plays(user, last DESC, song);
CREATE INDEX IF NOT EXISTS plays_most ON plays(user, count DESC, last DESC, song);
CREATE INDEX IF NOT EXISTS plays_albums ON plays(user, album, artist);
CREATE TABLE IF NOT EXISTS now_playing(user TEXT NOT NULL, client TEXT NOT NULL, song TEXT NOT NULL,
  since INTEGER NOT NULL, PRIMARY KEY(user, client)) WITHOUT ROWID;
PRAGMA user_version = 1;
)";

[[noreturn]] void Unusable(const std::string& what) {
  TUNORA_WEB_LOG("the listening store cannot be used: %s", what.c_str());
  throw HttpError(503, "Favourites and plays cannot be used just now; please try again later.");
}

// One prepared statement, its values bound in order, finalized with the object.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) Fail();
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(const std::string& text) {
    if (sqlite3_bind_text(statement_, ++bound_, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
      Fail();
    return *this;
  }
  Statement& Bind(int64_t number) {
    if (sqlite3_bind_int64(statement_, ++bound_, number) != SQLITE_OK) Fail();
    return *this;
  }
  Statement& Bind(ItemKind kind) { return Bind(static_cast<int64_t>(kind)); }

  // True while there is a row.
  bool Step() {
    int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result != SQLITE_DONE) Fail();
    return false;
  }
  void Run() {
    while (Step()) {
    }
  }
  int64_t Number(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    return text == nullptr ? ""
                           : std::string(reinterpret_cast<const char*>(text),
                                         static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
  }

 private:
  [[noreturn]] void Fail() { Unusable(sqlite3_errmsg(db_)); }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  int bound_ = 0;
};

void Execute(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message != nullptr ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    Unusable(text);
  }
}

void CheckItem(const std::string& item) {
  if (item.empty() || item.size() > kMaxItemBytes) throw HttpError(400, "That id is no item.");
}

std::string CutClient(const std::string& client) {
  if (client.size() <= kMaxClientNameBytes) return client;
  size_t end = kMaxClientNameBytes;
  while (end > 0 && (static_cast<unsigned char>(client[end]) & 0xC0) == 0x80) --end;
  return client.substr(0, end);
}

int64_t Bounded(int64_t value, int64_t low, int64_t high) {
  return value < low ? low : value > high ? high : value;
}

// The store's file, checked as every state file is, then opened by SQLite
// by its name in the same folder (only the CGI account can change what the
// name stands for); the file SQLite opened must be the one checked.
sqlite3* OpenDatabase() {
  int folder = StateFolder();
  if (folder < 0) Unusable("no usable state folder");
  int fd = OpenStateFile(folder, kStoreFile, O_RDWR | O_CREAT);
  if (fd < 0) Unusable("its file is a link, another account's, or open to others");
  struct stat checked;
  fstat(fd, &checked);
  std::string path = StateFolderPath() + "/" + kStoreFile;
  sqlite3* db = nullptr;
  int opened = sqlite3_open_v2(path.c_str(), &db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
  struct stat named;
  bool same = fstatat(folder, kStoreFile, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
              named.st_dev == checked.st_dev && named.st_ino == checked.st_ino;
  close(fd);
  if (opened != SQLITE_OK || !same) {
    std::string why = db != nullptr ? sqlite3_errmsg(db) : "it does not open";
    sqlite3_close(db);
    Unusable(same ? why : "its file changed while it was opened");
  }
  sqlite3_busy_timeout(db, kBusyMilliseconds);
  return db;
}

void PrepareSchema(sqlite3* db) {
  {
    Statement version(db, "PRAGMA user_version");
    if (version.Step() && version.Number(0) == kSchemaVersion) return;
  }
  // Readers and writers of other programs go on while one writes.
  Execute(db, "PRAGMA journal_mode = WAL");
  Execute(db, "BEGIN IMMEDIATE");
  Execute(db, kSchema);
  Execute(db, "COMMIT");
}

}  // namespace

ListeningStore ListeningStore::Open() {
  sqlite3* db = OpenDatabase();
  try {
    Execute(db, "PRAGMA synchronous = NORMAL");
    PrepareSchema(db);
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  return ListeningStore(db);
}

ListeningStore::ListeningStore(sqlite3* db) : db_(db) {}
ListeningStore::ListeningStore(ListeningStore&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
ListeningStore::~ListeningStore() { sqlite3_close(db_); }

void ListeningStore::Star(const std::string& user, ItemKind kind, const std::string& item, int64_t now) {
  CheckItem(item);
  Statement(db_, "INSERT INTO stars(user, kind, item, at) VALUES(?, ?, ?, ?) ON CONFLICT DO NOTHING")
      .Bind(user)
      .Bind(kind)
      .Bind(item)
      .Bind(now)
      .Run();
}

void ListeningStore::Unstar(const std::string& user, ItemKind kind, const std::string& item) {
  CheckItem(item);
  Statement(db_, "DELETE FROM stars WHERE user = ? AND kind = ? AND item = ?")
      .Bind(user)
      .Bind(kind)
      .Bind(item)
      .Run();
}

void ListeningStore::Rate(const std::string& user, ItemKind kind, const std::string& item, int rating) {
  CheckItem(item);
  if (rating < 0 || rating > kMaxRating)
    throw HttpError(400, "A rating is 0 (none) to " + std::to_string(kMaxRating) + ".");
  if (rating == 0) {
    Statement(db_, "DELETE FROM ratings WHERE user = ? AND kind = ? AND item = ?")
        .Bind(user)
        .Bind(kind)
        .Bind(item)
        .Run();
    return;
  }
  Statement(db_,
            "INSERT INTO ratings(user, kind, item, rating) VALUES(?, ?, ?, ?) "
            "ON CONFLICT DO UPDATE SET rating = excluded.rating")
      .Bind(user)
      .Bind(kind)
      .Bind(item)
      .Bind(static_cast<int64_t>(rating))
      .Run();
}

void ListeningStore::CountPlay(const std::string& user, const std::string& song, const std::string& album,
                               const std::string& artist, int64_t at) {
  CheckItem(song);
  Statement(db_,
            "INSERT INTO plays(user, song, album, artist, count, last) VALUES(?, ?, ?, ?, 1, ?) "
            "ON CONFLICT DO UPDATE SET count = count + 1, last = MAX(last, excluded.last), "
            "album = excluded.album, artist = excluded.artist")
      .Bind(user)
      .Bind(song)
      .Bind(album.substr(0, kMaxItemBytes))
      .Bind(artist.substr(0, kMaxItemBytes))
      .Bind(at)
      .Run();
}

void ListeningStore::SetNowPlaying(const std::string& user, const std::string& song,
                                   const std::string& client, int64_t now) {
  CheckItem(song);
  Execute(db_, "BEGIN IMMEDIATE");
  try {
    // What no one has marked for a while is over; a client name of any
    // length cannot grow the table beyond one row a client and user.
    Statement(db_, "DELETE FROM now_playing WHERE since < ?").Bind(now - kNowPlayingSeconds).Run();
    Statement(db_,
              "INSERT INTO now_playing(user, client, song, since) VALUES(?, ?, ?, ?) "
              "ON CONFLICT DO UPDATE SET song = excluded.song, since = excluded.since")
        .Bind(user)
        .Bind(CutClient(client))
        .Bind(song)
        .Bind(now)
        .Run();
    Execute(db_, "COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

Listening ListeningStore::Of(const std::string& user, ItemKind kind, const std::string& item) const {
  Listening listening;
  listening.item = item;
  Statement star(db_, "SELECT at FROM stars WHERE user = ? AND kind = ? AND item = ?");
  if (star.Bind(user).Bind(kind).Bind(item).Step()) {
    listening.starred = true;
    listening.starredAt = star.Number(0);
  }
  Statement rating(db_, "SELECT rating FROM ratings WHERE user = ? AND kind = ? AND item = ?");
  if (rating.Bind(user).Bind(kind).Bind(item).Step()) listening.rating = static_cast<int>(rating.Number(0));
  if (kind == ItemKind::kSong) {
    Statement plays(db_, "SELECT count, last FROM plays WHERE user = ? AND song = ?");
    if (plays.Bind(user).Bind(item).Step()) {
      listening.plays = plays.Number(0);
      listening.lastPlayed = plays.Number(1);
    }
  }
  return listening;
}

ListeningPage ListeningStore::Starred(const std::string& user, ItemKind kind, int64_t offset,
                                      int64_t limit) const {
  ListeningPage page;
  Statement total(db_, "SELECT COUNT(*) FROM stars WHERE user = ? AND kind = ?");
  if (total.Bind(user).Bind(kind).Step()) page.total = total.Number(0);
  Statement rows(
      db_,
      "SELECT s.item, s.at, IFNULL(r.rating, 0), IFNULL(p.count, 0), IFNULL(p.last, 0) FROM stars s "
      "LEFT JOIN ratings r ON r.user = s.user AND r.kind = s.kind AND r.item = s.item "
      "LEFT JOIN plays p ON s.kind = 0 AND p.user = s.user AND p.song = s.item "
      "WHERE s.user = ? AND s.kind = ? ORDER BY s.at DESC, s.item LIMIT ? OFFSET ?");
  rows.Bind(user).Bind(kind).Bind(Bounded(limit, 0, 1000000)).Bind(Bounded(offset, 0, INT64_MAX));
  while (rows.Step()) {
    Listening item;
    item.item = rows.Text(0);
    item.starred = true;
    item.starredAt = rows.Number(1);
    item.rating = static_cast<int>(rows.Number(2));
    item.plays = rows.Number(3);
    item.lastPlayed = rows.Number(4);
    page.items.push_back(std::move(item));
  }
  return page;
}

ListeningPage ListeningStore::SongPage(const char* order, const std::string& user, int64_t offset,
                                       int64_t limit) const {
  ListeningPage page;
  Statement total(db_, "SELECT COUNT(*) FROM plays WHERE user = ?");
  if (total.Bind(user).Step()) page.total = total.Number(0);
  std::string sql =
      "SELECT p.song, IFNULL(s.at, 0), IFNULL(r.rating, 0), p.count, p.last FROM plays p "
      "LEFT JOIN stars s ON s.user = p.user AND s.kind = 0 AND s.item = p.song "
      "LEFT JOIN ratings r ON r.user = p.user AND r.kind = 0 AND r.item = p.song "
      "WHERE p.user = ? ORDER BY " +
      std::string(order) + " LIMIT ? OFFSET ?";
  Statement rows(db_, sql.c_str());
  rows.Bind(user).Bind(Bounded(limit, 0, 1000000)).Bind(Bounded(offset, 0, INT64_MAX));
  while (rows.Step()) {
    Listening item;
    item.item = rows.Text(0);
    item.starredAt = rows.Number(1);
    item.starred = item.starredAt != 0;
    item.rating = static_cast<int>(rows.Number(2));
    item.plays = rows.Number(3);
    item.lastPlayed = rows.Number(4);
    page.items.push_back(std::move(item));
  }
  return page;
}

ListeningPage ListeningStore::RecentlyPlayed(const std::string& user, int64_t offset, int64_t limit) const {
  return SongPage("p.last DESC, p.song", user, offset, limit);
}

ListeningPage ListeningStore::MostPlayed(const std::string& user, int64_t offset, int64_t limit) const {
  return SongPage("p.count DESC, p.last DESC, p.song", user, offset, limit);
}

AlbumPlaysPage ListeningStore::AlbumPage(const char* order, const std::string& user, int64_t offset,
                                         int64_t limit) const {
  AlbumPlaysPage page;
  Statement total(
      db_,
      "SELECT COUNT(*) FROM (SELECT 1 FROM plays WHERE user = ? AND album <> '' GROUP BY album, artist)");
  if (total.Bind(user).Step()) page.total = total.Number(0);
  std::string sql =
      "SELECT album, artist, SUM(count) AS plays, MAX(last) AS latest FROM plays "
      "WHERE user = ? AND album <> '' GROUP BY album, artist ORDER BY " +
      std::string(order) + " LIMIT ? OFFSET ?";
  Statement rows(db_, sql.c_str());
  rows.Bind(user).Bind(Bounded(limit, 0, 1000000)).Bind(Bounded(offset, 0, INT64_MAX));
  while (rows.Step()) page.items.push_back({rows.Text(0), rows.Text(1), rows.Number(2), rows.Number(3)});
  return page;
}

AlbumPlaysPage ListeningStore::RecentAlbums(const std::string& user, int64_t offset, int64_t limit) const {
  return AlbumPage("latest DESC, album, artist", user, offset, limit);
}

AlbumPlaysPage ListeningStore::FrequentAlbums(const std::string& user, int64_t offset, int64_t limit) const {
  return AlbumPage("plays DESC, latest DESC, album, artist", user, offset, limit);
}

std::vector<NowPlaying> ListeningStore::NowPlayingOf(const std::string& user, int64_t now) const {
  std::vector<NowPlaying> playing;
  Statement rows(db_,
                 "SELECT song, client, since FROM now_playing WHERE user = ? AND since >= ? "
                 "ORDER BY since DESC, client");
  rows.Bind(user).Bind(now - kNowPlayingSeconds);
  while (rows.Step()) playing.push_back({rows.Text(0), rows.Text(1), rows.Number(2)});
  return playing;
}

}  // namespace tunora_web

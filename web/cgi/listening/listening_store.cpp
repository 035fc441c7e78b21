#include "web/cgi/listening/listening_store.h"

#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

#include "web/cgi/accounts/state_files.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/state/state_folder.h"

namespace tunora_web {
namespace {

constexpr char kStoreFile[] = "listening.db";
constexpr int kSchemaVersion = 3;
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
CREATE TABLE IF NOT EXISTS play_queues(user TEXT PRIMARY KEY NOT NULL, current TEXT NOT NULL,
  position INTEGER NOT NULL, changed INTEGER NOT NULL, changed_by TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS play_queue_songs(user TEXT NOT NULL, at INTEGER NOT NULL, song TEXT NOT NULL,
  PRIMARY KEY(user, at)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS changes(count INTEGER NOT NULL);
INSERT INTO changes SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM changes);
PRAGMA user_version = 3;
)";

// What answers show of the store (stars, ratings, plays) counts its changes
// in the writing transaction itself, whatever wrote: an answer kept under
// one count is still true while the count is the same.
constexpr const char* kCountedTables[] = {"stars", "ratings", "plays"};

[[noreturn]] void Unusable(const std::string& what) {
  TUNORA_WEB_LOG("the listening store cannot be used: %s", what.c_str());
  throw HttpError(503, "Favourites and plays cannot be used just now; please try again later.");
}

void Execute(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message != nullptr ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    Unusable(text);
  }
}

}  // namespace

// One connection with its statements, prepared on first use and kept
// (the store's statements are a fixed few).
class KeptListeningDatabase {
 public:
  KeptListeningDatabase(sqlite3* db, const struct stat& file) : db_(db), file_(file), owner_(getpid()) {}
  ~KeptListeningDatabase() {
    for (auto& kept : statements_) sqlite3_finalize(kept.second);
    sqlite3_close(db_);
  }
  KeptListeningDatabase(const KeptListeningDatabase&) = delete;
  KeptListeningDatabase& operator=(const KeptListeningDatabase&) = delete;

  sqlite3* db() const { return db_; }
  sqlite3_stmt* Prepared(const std::string& sql) {
    sqlite3_stmt*& statement = statements_[sql];
    if (statement == nullptr && sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT,
                                                   &statement, nullptr) != SQLITE_OK) {
      statements_.erase(sql);
      Unusable(sqlite3_errmsg(db_));
    }
    return statement;
  }
  // Still the file of the state folder this process opened. The
  // connection holds the file open, so its inode number is not reused.
  bool Serves(int folder) const {
    struct stat now;
    return owner_ == getpid() && fstatat(folder, kStoreFile, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(now.st_mode) && now.st_dev == file_.st_dev && now.st_ino == file_.st_ino &&
           now.st_uid == geteuid() && (now.st_mode & 077) == 0;
  }
  // The file's identity, which a count of changes belongs to.
  std::string Identity() const { return std::to_string(file_.st_dev) + "." + std::to_string(file_.st_ino); }
  // A transaction a failed request left open ends before the next one.
  void Settle() {
    if (readers_ == 0 && !sqlite3_get_autocommit(db_))
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void BeginReading() {
    if (readers_++ == 0 && sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
      readers_ = 0;
      Unusable(sqlite3_errmsg(db_));
    }
  }
  void EndReading() {
    if (readers_ > 0 && --readers_ == 0 && !sqlite3_get_autocommit(db_))
      sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }
  // A write ends a shared read first: SQLite cannot turn a read into a
  // write once another program has written, and the reads after it go on
  // one statement at a time.
  void BeforeWriting() {
    if (readers_ > 0 && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* db_;
  struct stat file_;
  pid_t owner_;
  int readers_ = 0;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

namespace {

// One kept statement, its values bound in order; reset for its next use
// when the object ends.
class Statement {
 public:
  Statement(KeptListeningDatabase& kept, const std::string& sql)
      : db_(kept.db()), statement_(kept.Prepared(sql)) {}
  ~Statement() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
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
  bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  std::string Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    return text == nullptr ? ""
                           : std::string(reinterpret_cast<const char*>(text),
                                         static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
  }

 private:
  [[noreturn]] void Fail() { Unusable(sqlite3_errmsg(db_)); }

  sqlite3* db_;
  sqlite3_stmt* statement_;
  int bound_ = 0;
};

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
sqlite3* OpenDatabase(int folder, struct stat& checked) {
  int fd = OpenStateFile(folder, kStoreFile, O_RDWR | O_CREAT);
  if (fd < 0) Unusable("its file is a link, another account's, or open to others");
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

// Runs body as one write transaction, rolled back when it throws.
template <typename Body>
void InTransaction(KeptListeningDatabase& kept, Body body) {
  kept.BeforeWriting();
  Execute(kept.db(), "BEGIN IMMEDIATE");
  try {
    body();
    Execute(kept.db(), "COMMIT");
  } catch (...) {
    sqlite3_exec(kept.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void PrepareSchema(KeptListeningDatabase& kept) {
  {
    Statement version(kept, "PRAGMA user_version");
    if (version.Step() && version.Number(0) == kSchemaVersion) return;
  }
  // Readers and writers of other programs go on while one writes.
  Execute(kept.db(), "PRAGMA journal_mode = WAL");
  Execute(kept.db(), "BEGIN IMMEDIATE");
  Execute(kept.db(), kSchema);
  for (const char* table : kCountedTables)
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
      std::string sql = std::string("CREATE TRIGGER IF NOT EXISTS ") + table + "_" + event +
                        "_counted AFTER " + event + " ON " + table +
                        " BEGIN UPDATE changes SET count = count + 1; END";
      Execute(kept.db(), sql.c_str());
    }
  Execute(kept.db(), "COMMIT");
}

}  // namespace

ListeningStore ListeningStore::Open() {
  static std::shared_ptr<KeptListeningDatabase> kept;
  int folder = StateFolder();
  if (folder < 0) Unusable("no usable state folder");
  if (kept && kept->Serves(folder)) {
    kept->Settle();
    return ListeningStore(kept);
  }
  // Closed before the new one opens: SQLite removes a connection's journal
  // files by name when it closes, and the names now are the new file's.
  kept.reset();
  struct stat file;
  sqlite3* db = OpenDatabase(folder, file);
  auto fresh = std::make_shared<KeptListeningDatabase>(db, file);
  Execute(db, "PRAGMA synchronous = NORMAL");
  PrepareSchema(*fresh);
  kept = fresh;
  return ListeningStore(std::move(fresh));
}

ListeningStore::ListeningStore(std::shared_ptr<KeptListeningDatabase> kept) : kept_(std::move(kept)) {}
ListeningStore::ListeningStore(ListeningStore&& other) noexcept = default;
ListeningStore::~ListeningStore() = default;

ListeningStore::Reading::Reading(const ListeningStore& store) : kept_(store.kept_) { kept_->BeginReading(); }
ListeningStore::Reading::~Reading() { kept_->EndReading(); }

std::string ListeningStore::Version() const {
  Statement count(*kept_, "SELECT count FROM changes");
  if (!count.Step()) Unusable("its count of changes is missing");
  return kept_->Identity() + "." + std::to_string(count.Number(0));
}

void ListeningStore::Star(const std::string& user, ItemKind kind, const std::string& item, int64_t now) {
  CheckItem(item);
  kept_->BeforeWriting();
  Statement(*kept_, "INSERT INTO stars(user, kind, item, at) VALUES(?, ?, ?, ?) ON CONFLICT DO NOTHING")
      .Bind(user)
      .Bind(kind)
      .Bind(item)
      .Bind(now)
      .Run();
}

void ListeningStore::Unstar(const std::string& user, ItemKind kind, const std::string& item) {
  CheckItem(item);
  kept_->BeforeWriting();
  Statement(*kept_, "DELETE FROM stars WHERE user = ? AND kind = ? AND item = ?")
      .Bind(user)
      .Bind(kind)
      .Bind(item)
      .Run();
}

void ListeningStore::Rate(const std::string& user, ItemKind kind, const std::string& item, int rating) {
  CheckItem(item);
  kept_->BeforeWriting();
  if (rating < 0 || rating > kMaxRating)
    throw HttpError(400, "A rating is 0 (none) to " + std::to_string(kMaxRating) + ".");
  if (rating == 0) {
    Statement(*kept_, "DELETE FROM ratings WHERE user = ? AND kind = ? AND item = ?")
        .Bind(user)
        .Bind(kind)
        .Bind(item)
        .Run();
    return;
  }
  Statement(*kept_,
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
  kept_->BeforeWriting();
  Statement(*kept_,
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
  InTransaction(*kept_, [&] {
    // What no one has marked for a while is over; a client name of any
    // length cannot grow the table beyond one row a client and user.
    Statement(*kept_, "DELETE FROM now_playing WHERE since < ?").Bind(now - kNowPlayingSeconds).Run();
    Statement(*kept_,
              "INSERT INTO now_playing(user, client, song, since) VALUES(?, ?, ?, ?) "
              "ON CONFLICT DO UPDATE SET song = excluded.song, since = excluded.since")
        .Bind(user)
        .Bind(CutClient(client))
        .Bind(song)
        .Bind(now)
        .Run();
  });
}

void ListeningStore::SavePlayQueue(const std::string& user, const PlayQueue& queue) {
  if (queue.songs.size() > kMaxPlayQueueSongs)
    throw HttpError(400, "A queue holds at most " + std::to_string(kMaxPlayQueueSongs) + " songs.");
  for (const std::string& song : queue.songs) CheckItem(song);
  bool holdsCurrent = false;
  for (const std::string& song : queue.songs) holdsCurrent = holdsCurrent || song == queue.current;
  if (!queue.songs.empty() && !holdsCurrent) throw HttpError(400, "The current song is not in the queue.");
  InTransaction(*kept_, [&] {
    Statement(*kept_, "DELETE FROM play_queue_songs WHERE user = ?").Bind(user).Run();
    Statement(*kept_, "DELETE FROM play_queues WHERE user = ?").Bind(user).Run();
    if (queue.songs.empty()) return;
    Statement(*kept_,
              "INSERT INTO play_queues(user, current, position, changed, changed_by) VALUES(?, ?, ?, ?, ?)")
        .Bind(user)
        .Bind(queue.current)
        .Bind(std::max<int64_t>(queue.positionMs, 0))
        .Bind(queue.changedMs)
        .Bind(CutClient(queue.changedBy))
        .Run();
    for (size_t at = 0; at < queue.songs.size(); ++at)
      Statement(*kept_, "INSERT INTO play_queue_songs(user, at, song) VALUES(?, ?, ?)")
          .Bind(user)
          .Bind(static_cast<int64_t>(at))
          .Bind(queue.songs[at])
          .Run();
  });
}

PlayQueue ListeningStore::PlayQueueOf(const std::string& user) const {
  PlayQueue queue;
  Statement head(*kept_, "SELECT current, position, changed, changed_by FROM play_queues WHERE user = ?");
  if (!head.Bind(user).Step()) return queue;
  queue.current = head.Text(0);
  queue.positionMs = head.Number(1);
  queue.changedMs = head.Number(2);
  queue.changedBy = head.Text(3);
  Statement songs(*kept_, "SELECT song FROM play_queue_songs WHERE user = ? ORDER BY at");
  songs.Bind(user);
  while (songs.Step()) queue.songs.push_back(songs.Text(0));
  return queue;
}

Listening ListeningStore::Of(const std::string& user, ItemKind kind, const std::string& item) const {
  Listening listening;
  listening.item = item;
  // One statement an item: a page marks hundreds.
  Statement marks(*kept_,
                  "SELECT (SELECT at FROM stars WHERE user = ?1 AND kind = ?2 AND item = ?3), "
                  "(SELECT rating FROM ratings WHERE user = ?1 AND kind = ?2 AND item = ?3), "
                  "(SELECT count FROM plays WHERE ?2 = 0 AND user = ?1 AND song = ?3), "
                  "(SELECT last FROM plays WHERE ?2 = 0 AND user = ?1 AND song = ?3)");
  if (!marks.Bind(user).Bind(kind).Bind(item).Step()) return listening;
  listening.starred = !marks.IsNull(0);
  listening.starredAt = marks.Number(0);
  listening.rating = static_cast<int>(marks.Number(1));
  listening.plays = marks.Number(2);
  listening.lastPlayed = marks.Number(3);
  return listening;
}

ListeningPage ListeningStore::Starred(const std::string& user, ItemKind kind, int64_t offset,
                                      int64_t limit) const {
  ListeningPage page;
  Statement total(*kept_, "SELECT COUNT(*) FROM stars WHERE user = ? AND kind = ?");
  if (total.Bind(user).Bind(kind).Step()) page.total = total.Number(0);
  Statement rows(
      *kept_,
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
  Statement total(*kept_, "SELECT COUNT(*) FROM plays WHERE user = ?");
  if (total.Bind(user).Step()) page.total = total.Number(0);
  std::string sql =
      "SELECT p.song, IFNULL(s.at, 0), IFNULL(r.rating, 0), p.count, p.last FROM plays p "
      "LEFT JOIN stars s ON s.user = p.user AND s.kind = 0 AND s.item = p.song "
      "LEFT JOIN ratings r ON r.user = p.user AND r.kind = 0 AND r.item = p.song "
      "WHERE p.user = ? ORDER BY " +
      std::string(order) + " LIMIT ? OFFSET ?";
  Statement rows(*kept_, sql.c_str());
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
      *kept_,
      "SELECT COUNT(*) FROM (SELECT 1 FROM plays WHERE user = ? AND album <> '' GROUP BY album, artist)");
  if (total.Bind(user).Step()) page.total = total.Number(0);
  std::string sql =
      "SELECT album, artist, SUM(count) AS plays, MAX(last) AS latest FROM plays "
      "WHERE user = ? AND album <> '' GROUP BY album, artist ORDER BY " +
      std::string(order) + " LIMIT ? OFFSET ?";
  Statement rows(*kept_, sql.c_str());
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
  Statement rows(*kept_,
                 "SELECT song, client, since FROM now_playing WHERE user = ? AND since >= ? "
                 "ORDER BY since DESC, client");
  rows.Bind(user).Bind(now - kNowPlayingSeconds);
  while (rows.Step()) playing.push_back({rows.Text(0), rows.Text(1), rows.Number(2)});
  return playing;
}

}  // namespace tunora_web

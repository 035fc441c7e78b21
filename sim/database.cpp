#include "database.h"
#include "sqlite_library.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "catalog_index.h"
#include "tunora_sim/admin.h"

namespace tunora_sim::detail {
namespace {

// Thirty seconds, in milliseconds: how long a call waits for another process's lock before it
// fails as busy.
constexpr int kBusyTimeoutMs = 30000;

// Run on each creating open, hence IF NOT EXISTS throughout. That leaves an existing table as it
// is, so a column added here does not reach older databases; UpgradeCatalogIndex alters songs for
// that reason.
const char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS users(
  name TEXT PRIMARY KEY, uid INTEGER NOT NULL UNIQUE, hash TEXT NOT NULL,
  expired INTEGER NOT NULL, app_privilege INTEGER NOT NULL, administrator INTEGER NOT NULL,
  music_permission INTEGER NOT NULL, personal_library INTEGER NOT NULL,
  preference_folder TEXT NOT NULL, library_folder TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS songs(
  library TEXT NOT NULL, id INTEGER NOT NULL, path TEXT NOT NULL, title TEXT NOT NULL,
  artist TEXT NOT NULL, album TEXT NOT NULL, genre TEXT NOT NULL, composer TEXT NOT NULL DEFAULT '',
  duration INTEGER NOT NULL,
  track INTEGER NOT NULL, year INTEGER NOT NULL, bitrate INTEGER NOT NULL,
  sample_rate INTEGER NOT NULL, file_size INTEGER NOT NULL, PRIMARY KEY(library, id));
CREATE INDEX IF NOT EXISTS songs_by_path ON songs(path);
CREATE TABLE IF NOT EXISTS playlists(
  number INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, owner TEXT NOT NULL,
  name TEXT NOT NULL, path TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS registrations(
  seq INTEGER PRIMARY KEY AUTOINCREMENT, store TEXT NOT NULL, kind INTEGER NOT NULL,
  uid INTEGER NOT NULL, path TEXT NOT NULL, title TEXT NOT NULL, type TEXT NOT NULL,
  ctime TEXT NOT NULL, mtime TEXT NOT NULL, file_size INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS stations(
  seq INTEGER PRIMARY KEY AUTOINCREMENT, list TEXT NOT NULL, station TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS faults(
  operation TEXT PRIMARY KEY, result INTEGER NOT NULL, error_code INTEGER NOT NULL);
)sql";

// Guards g_cached. Recursive, so a thread that holds one Database can construct another without
// deadlock.
std::recursive_mutex g_mutex;

// The open connection of this process, and the root it belongs to.
struct Cached {
  // Compared with getpid() to tell a connection opened here from one inherited over fork.
  pid_t pid = 0;
  std::string root;
  sqlite3* handle = nullptr;
  bool catalogChecked = false;  // UpgradeCatalogIndex ran on this connection
};
Cached g_cached;

// Statements of g_cached's connection, prepared once and used again: a
// scan or a bulk load runs the same few statements for every song, and
// parsing them took more time than running them.
struct KeptStatement {
  std::string sql;
  sqlite3_stmt* stmt;
  bool inUse;
};
std::vector<KeptStatement> g_kept;
constexpr size_t kMostKept = 64;

// Before the connection closes (a connection with statements cannot).
void FinalizeKept() {
  for (KeptStatement& kept : g_kept) Sqlite().finalize(kept.stmt);
  g_kept.clear();
}

// Makes one level only, so a parent has to be made before its children. A folder that already
// exists counts as success.
void MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
    throw DatabaseError("cannot create folder " + path + ": " + strerror(errno));
}

void ExecOn(sqlite3* handle, const char* sql) {
  char* message = nullptr;
  if (Sqlite().exec(handle, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // The message belongs to SQLite, so it is copied before being freed; freeing null does
    // nothing.
    std::string text = message != nullptr ? message : Sqlite().errmsg(handle);
    Sqlite().free(message);
    throw DatabaseError("database: " + text);
  }
}

// The database holds every account's password hash: its owner's alone.
// SQLite gives the write-ahead files the database file's mode.
constexpr mode_t kDatabaseMode = 0600;

// A database (or write-ahead file) left readable to others by an earlier
// version is made private again by the admin side.
void KeepDatabasePrivate(const std::string& root) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::string path = DatabasePath(root) + suffix;
    struct stat status;
    if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 077) != 0 &&
        chmod(path.c_str(), status.st_mode & kDatabaseMode) != 0)
      throw DatabaseError("cannot make " + path + " private: " + strerror(errno));
  }
}

sqlite3* OpenConnection(const std::string& root, bool create) {
  std::string path = DatabasePath(root);
  if (create) {
    MakeFolder(root);
    MakeFolder(root + "/users");
    MakeFolder(root + "/playlists");
    // Made by us at its mode before SQLite fills it (an empty file is an empty database).
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kDatabaseMode);
    if (fd < 0) throw DatabaseError("cannot create " + path + ": " + strerror(errno));
    close(fd);
  }
  sqlite3* handle = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (Sqlite().open_v2(path.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
    std::string text = handle != nullptr ? Sqlite().errmsg(handle) : "out of memory";
    Sqlite().close(handle);
    throw DatabaseError("cannot open " + path + ": " + text);
  }
  Sqlite().busy_timeout(handle, kBusyTimeoutMs);
  try {
    if (create) {
      ExecOn(handle, "PRAGMA journal_mode=WAL");
      ExecOn(handle, kSchema);
    }
  } catch (...) {
    Sqlite().close(handle);
    throw;
  }
  return handle;
}

}  // namespace

std::string DatabasePath(const std::string& root) { return root + "/appliance.db"; }

Database::Database(bool create) : lock_(g_mutex) {
  std::string root = Root();
  if (g_cached.handle != nullptr && g_cached.pid == getpid() && g_cached.root == root) {
    // A root removed and made again (as tests do) needs a fresh connection.
    struct stat status;
    if (stat(DatabasePath(root).c_str(), &status) == 0) {
      handle_ = g_cached.handle;
      CheckCatalog(create);
      return;
    }
  }
  // A connection inherited over fork belongs to the parent: leave it be.
  if (g_cached.handle != nullptr && g_cached.pid == getpid()) {
    FinalizeKept();
    Sqlite().close(g_cached.handle);
  }
  g_kept.clear();
  g_cached = Cached{};
  handle_ = OpenConnection(root, create);
  g_cached = Cached{getpid(), root, handle_};
  CheckCatalog(create);
}

// The admin side may write, so it brings an older database's catalogue
// columns up to date, once per connection.
void Database::CheckCatalog(bool create) {
  if (create) KeepDatabasePrivate(g_cached.root);
  if (!create || g_cached.catalogChecked) return;
  UpgradeCatalogIndex(*this);
  g_cached.catalogChecked = true;
}

void Database::Exec(const char* sql) { ExecOn(handle_, sql); }

Statement::Statement(const Database& db, const char* sql) : db_(db.handle()) {
  bool ours = db_ == g_cached.handle && g_cached.pid == getpid();
  if (ours) {
    for (size_t i = 0; i < g_kept.size(); ++i) {
      if (!g_kept[i].inUse && g_kept[i].sql == sql) {
        g_kept[i].inUse = true;
        stmt_ = g_kept[i].stmt;
        kept_ = i;
        return;
      }
    }
  }
  if (Sqlite().prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
    throw DatabaseError(std::string("database: ") + Sqlite().errmsg(db_));
  if (ours && g_kept.size() < kMostKept) {
    kept_ = g_kept.size();
    g_kept.push_back({sql, stmt_, true});
  }
}

Statement::~Statement() {
  if (kept_ < g_kept.size() && g_kept[kept_].stmt == stmt_) {
    Sqlite().reset(stmt_);
    Sqlite().clear_bindings(stmt_);
    g_kept[kept_].inUse = false;
    return;
  }
  Sqlite().finalize(stmt_);
}

// Parameters count from 1, while the columns of Int, Text and IsNull count from 0.
Statement& Statement::Bind(int index, int64_t value) {
  if (Sqlite().bind_int64(stmt_, index, value) != SQLITE_OK)
    throw DatabaseError(std::string("database: ") + Sqlite().errmsg(db_));
  return *this;
}

Statement& Statement::Bind(int index, const std::string& value) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be bound.
  if (Sqlite().bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
      SQLITE_OK)
    throw DatabaseError(std::string("database: ") + Sqlite().errmsg(db_));
  return *this;
}

Statement& Statement::BindReal(int index, const std::optional<double>& value) {
  int rc = value ? Sqlite().bind_double(stmt_, index, *value) : Sqlite().bind_null(stmt_, index);
  if (rc != SQLITE_OK) throw DatabaseError(std::string("database: ") + Sqlite().errmsg(db_));
  return *this;
}

bool Statement::Step() {
  int rc = Sqlite().step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DatabaseError(std::string("database: ") + Sqlite().errmsg(db_));
}

// Makes the statement ready to run again. The bindings become NULL too, so every parameter must be
// bound anew, as the loop in IndexSong does.
void Statement::Reset() {
  Sqlite().reset(stmt_);
  Sqlite().clear_bindings(stmt_);
}

int64_t Statement::Int(int column) const { return Sqlite().column_int64(stmt_, column); }

// NULL reads as an empty string; IsNull tells the two apart.
std::string Statement::Text(int column) const {
  const unsigned char* text = Sqlite().column_text(stmt_, column);
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

bool Statement::IsNull(int column) const { return Sqlite().column_type(stmt_, column) == SQLITE_NULL; }

std::optional<double> Statement::Real(int column) const {
  if (IsNull(column)) return std::nullopt;
  return Sqlite().column_double(stmt_, column);
}

Transaction::Transaction(Database& db, const char* begin) : db_(db) { db_.Exec(begin); }

Transaction::~Transaction() {
  // Calls exec directly and ignores its result, because ExecOn could throw and a destructor must
  // not.
  if (!done_) Sqlite().exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
  db_.Exec("COMMIT");
  // Reached only if COMMIT succeeded; otherwise Exec throws and the destructor rolls back.
  done_ = true;
}

}  // namespace tunora_sim::detail

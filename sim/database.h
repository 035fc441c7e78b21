// The simulator database: one SQLite connection per process and root.
//
// A connection is never carried across fork: a child that finds one opened
// by its parent opens its own. Write transactions begin IMMEDIATE so that
// concurrent processes queue on the busy timeout instead of failing.
#ifndef TUNORA_SIM_DATABASE_H
#define TUNORA_SIM_DATABASE_H

#include <sqlite3.h>
#include <stdint.h>

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace tunora_sim::detail {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The connection to the database of the root in force, held under the
// process's database lock for the lifetime of this object.
class Database {
 public:
  // create: make the root's folders and the schema when missing (admin
  // side); otherwise a missing database is an error (platform side).
  explicit Database(bool create);
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* handle() const { return handle_; }
  void Exec(const char* sql);

 private:
  void CheckCatalog(bool create);

  std::unique_lock<std::recursive_mutex> lock_;
  sqlite3* handle_;
};

class Statement {
 public:
  Statement(const Database& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, int64_t value);
  Statement& Bind(int index, const std::string& value);
  // A real number, or NULL when there is none.
  Statement& BindReal(int index, const std::optional<double>& value);
  bool Step();  // true while a row is available
  void Reset();

  int64_t Int(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;
  std::optional<double> Real(int column) const;  // nothing for NULL

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  size_t kept_ = SIZE_MAX;  // its place among the connection's kept statements, if kept
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left by an exception.
class Transaction {
 public:
  explicit Transaction(Database& db, const char* begin = "BEGIN IMMEDIATE");
  ~Transaction();
  void Commit();

 private:
  Database& db_;
  bool done_ = false;
};

// The path of the database file below a root.
std::string DatabasePath(const std::string& root);

}  // namespace tunora_sim::detail

#endif

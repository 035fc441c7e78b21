// SQLite, loaded when the stand-in first needs its database. Most CGI
// programs never do (their session check reads the rights and faults
// files), and loading and relocating the library cost each of them about
// half a millisecond of its start.
#ifndef TUNORA_SIM_SQLITE_LIBRARY_H
#define TUNORA_SIM_SQLITE_LIBRARY_H

#include <sqlite3.h>

namespace tunora_sim::detail {

// The SQLite functions the stand-in calls, by their names less "sqlite3_".
struct SqliteLibrary {
  decltype(&::sqlite3_open_v2) open_v2;
  decltype(&::sqlite3_close) close;
  decltype(&::sqlite3_errmsg) errmsg;
  decltype(&::sqlite3_exec) exec;
  decltype(&::sqlite3_free) free;
  decltype(&::sqlite3_busy_timeout) busy_timeout;
  decltype(&::sqlite3_prepare_v2) prepare_v2;
  decltype(&::sqlite3_finalize) finalize;
  decltype(&::sqlite3_bind_int64) bind_int64;
  decltype(&::sqlite3_bind_text) bind_text;
  decltype(&::sqlite3_bind_double) bind_double;
  decltype(&::sqlite3_bind_null) bind_null;
  decltype(&::sqlite3_bind_pointer) bind_pointer;
  decltype(&::sqlite3_step) step;
  decltype(&::sqlite3_reset) reset;
  decltype(&::sqlite3_clear_bindings) clear_bindings;
  decltype(&::sqlite3_column_int64) column_int64;
  decltype(&::sqlite3_column_text) column_text;
  decltype(&::sqlite3_column_double) column_double;
  decltype(&::sqlite3_column_type) column_type;
  decltype(&::sqlite3_last_insert_rowid) last_insert_rowid;
};

// Loads the library on the first call; throws DatabaseError when it cannot.
const SqliteLibrary& Sqlite();

}  // namespace tunora_sim::detail

#endif

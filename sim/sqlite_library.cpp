#include "sqlite_library.h"

#include "database.h"

#ifdef TUNORA_SIM_SQLITE_SONAME
#include <dlfcn.h>

#include <string>
#endif

namespace tunora_sim::detail {
namespace {

#ifdef TUNORA_SIM_SQLITE_SONAME
// The shared library, opened once; its functions looked up by name.
SqliteLibrary Load() {
  void* library = dlopen(TUNORA_SIM_SQLITE_SONAME, RTLD_NOW | RTLD_LOCAL);
  // A library outside the usual folders (a cross build's) where the build found it.
  if (library == nullptr)
    library = dlopen(TUNORA_SIM_SQLITE_FOLDER "/" TUNORA_SIM_SQLITE_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) throw DatabaseError(std::string("cannot load SQLite: ") + dlerror());
  auto find = [library](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
    if (function == nullptr) throw DatabaseError(std::string("SQLite has no ") + name);
  };
  SqliteLibrary sqlite;
#define TUNORA_SIM_FIND(name) find(sqlite.name, "sqlite3_" #name)
#else
// Linked in (an archive, or a build that asks for it).
SqliteLibrary Load() {
  SqliteLibrary sqlite;
#define TUNORA_SIM_FIND(name) sqlite.name = &::sqlite3_##name
#endif
  TUNORA_SIM_FIND(open_v2);
  TUNORA_SIM_FIND(close);
  TUNORA_SIM_FIND(errmsg);
  TUNORA_SIM_FIND(exec);
  TUNORA_SIM_FIND(free);
  TUNORA_SIM_FIND(busy_timeout);
  TUNORA_SIM_FIND(prepare_v2);
  TUNORA_SIM_FIND(finalize);
  TUNORA_SIM_FIND(bind_int64);
  TUNORA_SIM_FIND(bind_text);
  TUNORA_SIM_FIND(bind_double);
  TUNORA_SIM_FIND(bind_null);
  TUNORA_SIM_FIND(bind_pointer);
  TUNORA_SIM_FIND(step);
  TUNORA_SIM_FIND(reset);
  TUNORA_SIM_FIND(clear_bindings);
  TUNORA_SIM_FIND(column_int64);
  TUNORA_SIM_FIND(column_text);
  TUNORA_SIM_FIND(column_double);
  TUNORA_SIM_FIND(column_type);
  TUNORA_SIM_FIND(last_insert_rowid);
#undef TUNORA_SIM_FIND
  return sqlite;
}

}  // namespace

const SqliteLibrary& Sqlite() {
  static const SqliteLibrary sqlite = Load();
  return sqlite;
}

}  // namespace tunora_sim::detail

/*
 * Loads one account from the users table, by name or by uid, and copies text into C buffers. Both
 * loaders add their own condition to one column list and share ReadRow.
 */
#include "users_table.h"

#include <string.h>

namespace tunora_sim::detail {
namespace {

// The order fixes the column numbers in ReadRow, and the space at the end separates the WHERE that
// follows.
constexpr char kColumns[] =
    "SELECT name, uid, hash, expired, app_privilege, administrator, music_permission, personal_library, "
    "preference_folder, library_folder FROM users ";

// Gives nothing when no row matches. The uid goes into both info and spec.
std::optional<UserRow> ReadRow(Statement& query) {
  if (!query.Step()) return std::nullopt;
  UserRow row;
  UserSpec& spec = row.info.spec;
  spec.name = query.Text(0);
  row.info.uid = static_cast<uid_t>(query.Int(1));
  spec.uid = row.info.uid;
  row.hash = query.Text(2);
  spec.expired = query.Int(3) != 0;
  spec.appPrivilege = query.Int(4) != 0;
  spec.administrator = query.Int(5) != 0;
  spec.musicPermission = query.Int(6) != 0;
  spec.personalLibrary = query.Int(7) != 0;
  spec.preferenceFolder = query.Text(8);
  spec.personalLibraryFolder = query.Text(9);
  return row;
}

}  // namespace

std::optional<UserRow> LoadUser(const Database& db, const std::string& name) {
  Statement query(db, (std::string(kColumns) + "WHERE name = ?").c_str());
  query.Bind(1, name);
  return ReadRow(query);
}

std::optional<UserRow> LoadUserById(const Database& db, uid_t uid) {
  Statement query(db, (std::string(kColumns) + "WHERE uid = ?").c_str());
  query.Bind(1, static_cast<int64_t>(uid));
  return ReadRow(query);
}

// size includes the terminator: four characters need a buffer of 5. A text that does not fit is
// refused, not cut, and the buffer stays unchanged.
bool CopyOut(const std::string& text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0 || text.size() >= static_cast<size_t>(size)) return false;
  memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace tunora_sim::detail

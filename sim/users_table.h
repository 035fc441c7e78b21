// The users table, shared by the admin side and the platform operations.
#ifndef TUNORA_SIM_USERS_TABLE_H
#define TUNORA_SIM_USERS_TABLE_H

#include <optional>
#include <string>

#include "database.h"
#include "tunora_sim/admin.h"

namespace tunora_sim::detail {

struct UserRow {
  UserInfo info;
  std::string hash;  // crypt(3) hash, empty when no password is set
};

std::optional<UserRow> LoadUser(const Database& db, const std::string& name);
std::optional<UserRow> LoadUserById(const Database& db, uid_t uid);

// Copies text into a caller's buffer of size bytes; false when it does not fit.
bool CopyOut(const std::string& text, char* buffer, int size);

}  // namespace tunora_sim::detail

#endif

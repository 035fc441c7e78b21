// The SDK's account and rights queries, answered from the users table.
#include <string.h>

#include "include/tunora_iphone.h"
#include "password.h"
#include "platform/system_sdk.h"
#include "platform_call.h"
#include "state_files.h"
#include "tunora_sim/error_codes.h"
#include "users_table.h"

using tunora_sim::detail::BeginCall;
using tunora_sim::detail::Call;
using tunora_sim::detail::Database;
using tunora_sim::detail::UserRow;

namespace {

constexpr char kApplicationPrivilege[] = "VANO.XWS.Tunora.Application";

enum class Lookup { kFound, kNoUser, kFailed };

// Loads the named user, recording the error state when that fails.
Lookup FindAccount(const char* userName, UserRow& row, int unknownCode) {
  if (userName == nullptr) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return Lookup::kFailed;
  }
  try {
    Database db(false);
    std::optional<UserRow> found = tunora_sim::detail::LoadUser(db, userName);
    if (!found) {
      SIM_ERROR(unknownCode);
      return Lookup::kNoUser;
    }
    row = *found;
    return Lookup::kFound;
  } catch (const std::exception&) {
    SIM_ERROR(tunora_sim::kErrDatabase);
    return Lookup::kFailed;
  }
}

// A yes/no question about a user who was not found answers 0 when the user
// has no account and -1 when the lookup itself failed.
int AnswerWithoutAccount(Lookup lookup) { return lookup == Lookup::kNoUser ? 0 : -1; }

// The rights of the named user from the rights file, else from the
// database; records the error state when that fails.
Lookup FindRights(const char* userName, tunora_sim::detail::Rights& rights) {
  if (userName == nullptr) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return Lookup::kFailed;
  }
  switch (tunora_sim::detail::LookUpRights(userName, rights)) {
    case tunora_sim::detail::Answer::kFound:
      return Lookup::kFound;
    case tunora_sim::detail::Answer::kAbsent:
      SIM_ERROR(tunora_sim::kErrUnknownUser);
      return Lookup::kNoUser;
    case tunora_sim::detail::Answer::kNoFile:
      break;
  }
  UserRow row;
  Lookup lookup = FindAccount(userName, row, tunora_sim::kErrUnknownUser);
  rights.appPrivilege = row.info.spec.appPrivilege;
  rights.administrator = row.info.spec.administrator;
  return lookup;
}

}  // namespace

extern "C" {

// 1 expired, 0 valid, -1 error (0x1D00: no such account).
int VANOUserCheckExpired(const char* userName) {
  if (auto fault = BeginCall(Call("VANOUserCheckExpired").Text(userName))) return *fault;
  UserRow row;
  if (FindAccount(userName, row, tunora_sim::kErrUserExpiry) != Lookup::kFound) return -1;
  return row.info.spec.expired ? 1 : 0;
}

// 1 accepted; 0 unknown user or wrong password; -1 bad record or error.
int VanoCgiTestLoginEx(struct _LOGIN_REC* record, const char* option, const char* appName) {
  if (auto fault = BeginCall(Call("VanoCgiTestLoginEx").Record(record).Text(option).Text(appName)))
    return *fault;
  if (record == nullptr || record->szUserName == nullptr || record->szPassword == nullptr) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return -1;
  }
  UserRow row;
  Lookup lookup = FindAccount(record->szUserName, row, tunora_sim::kErrUnknownUser);
  if (lookup != Lookup::kFound) return AnswerWithoutAccount(lookup);
  return tunora_sim::detail::CheckPassword(record->szPassword, row.hash) ? 1 : 0;
}

// 1 when the user holds the privilege, 0 when not (or has no account), -1 error.
int VLIBAppPrivUserHas(const char* userName, const char* privilegeId, const char* address) {
  if (auto fault = BeginCall(Call("VLIBAppPrivUserHas").Text(userName).Text(privilegeId).Text(address)))
    return *fault;
  if (privilegeId == nullptr) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return -1;
  }
  tunora_sim::detail::Rights rights;
  Lookup lookup = FindRights(userName, rights);
  if (lookup != Lookup::kFound) return AnswerWithoutAccount(lookup);
  return rights.appPrivilege && strcmp(privilegeId, kApplicationPrivilege) == 0 ? 1 : 0;
}

// 1 administrator, 0 not, -1 error (also for a name without an account).
int VLIBGroupIsAdminGroupMem(const char* userName, int flags) {
  if (auto fault = BeginCall(Call("VLIBGroupIsAdminGroupMem").Text(userName).Number(flags))) return *fault;
  tunora_sim::detail::Rights rights;
  if (FindRights(userName, rights) != Lookup::kFound) return -1;
  return rights.administrator ? 1 : 0;
}

// (uid_t)-1 for a name without an account: chown(2) then leaves the owner
// alone, and a registration with it is refused.
uid_t GetUserIdFromName(const char* userName) {
  if (auto fault = BeginCall(Call("GetUserIdFromName").Text(userName))) return static_cast<uid_t>(*fault);
  UserRow row;
  if (FindAccount(userName, row, tunora_sim::kErrUnknownUser) != Lookup::kFound)
    return static_cast<uid_t>(-1);
  return row.info.uid;
}

// 0 when buffer holds the preference folder (whether or not it exists on
// disk); -1 otherwise.
int VANOUserPreferenceDirGet(const char* userName, char* buffer, int size) {
  if (auto fault = BeginCall(Call("VANOUserPreferenceDirGet").Text(userName).Number(size))) return *fault;
  UserRow row;
  if (FindAccount(userName, row, tunora_sim::kErrUnknownUser) != Lookup::kFound) return -1;
  if (row.info.spec.preferenceFolder.empty()) {
    SIM_ERROR(tunora_sim::kErrNotFound);
    return -1;
  }
  if (!tunora_sim::detail::CopyOut(row.info.spec.preferenceFolder, buffer, size)) {
    SIM_ERROR(tunora_sim::kErrBufferTooSmall);
    return -1;
  }
  return 0;
}

}  // extern "C"

// The mobile login: account checks, then a new session.
#include <stdlib.h>
#include <strings.h>

#include <string>

#include "common/log.h"
#include "platform/music_library.h"
#include "platform/system_sdk.h"
#include "session/login_add_user.h"
#include "tunora_iphone.h"

namespace {

constexpr char kLoginOption[] = "vano_no_otp_auth";
constexpr char kApplicationName[] = "Tunora";

bool IsCompleteRecord(const _LOGIN_REC* record) {
  if (record == nullptr || record->szUserName == nullptr || record->szPassword == nullptr) return false;
  return record->blOption == 0 || record->szOption != nullptr;
}

// TUNORA_LOGIN_OK to go on, else the login's result.
int CheckExpiry(const char* userName) {
  int expired = VANOUserCheckExpired(userName);
  if (expired == 1) return TUNORA_LOGIN_EXPIRED;
  if (expired >= 0) return TUNORA_LOGIN_OK;
  if (VLIBCErrGet() == VLIBC_ERR_USER_EXPIRY) return TUNORA_LOGIN_REFUSED;
  TN_LOGE("%s:%d VANOUserCheckExpired(%s) fail. [0x%04X %s:%d]", userName, TN_SDK_ERROR_DETAIL);
  return TUNORA_LOGIN_ERROR;
}

bool MayUseMusic(const char* userName) {
  AudioUsers::InitUserPermission();
  return AudioUsers::GetUserPermission(std::string(userName)) != 0;
}

}  // namespace

extern "C" int TunoraIphoneLogin(_LOGIN_REC* record) {
  if (!IsCompleteRecord(record)) {
    TN_LOGE("%s (%d) Bad parameter.");
    return TUNORA_LOGIN_ERROR;
  }
  const char* userName = record->szUserName;
  if (strcasecmp(userName, "root") == 0) return TUNORA_LOGIN_ROOT;
  int expiry = CheckExpiry(userName);
  if (expiry != TUNORA_LOGIN_OK) return expiry;
  int tested = VanoCgiTestLoginEx(record, kLoginOption, kApplicationName);
  if (tested != 1) return tested;
  if (!MayUseMusic(userName)) return TUNORA_LOGIN_REFUSED;
  // The credentials were good: a session that could not be created is
  // logged, and the login still succeeds (without a cookie).
  if (tunora::LoginAddUser(userName) == 0) TN_LOGE("%s (%d) LoginAddUser failed.");
  return TUNORA_LOGIN_OK;
}

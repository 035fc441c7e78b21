#include "web/cgi/session/session_check.h"

#include <stdlib.h>

#include "platform/system_sdk.h"
#include "tunora_iphone.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/session/application_privilege.h"
#include "web/cgi/session/session_lock_queue.h"
#include "web/cgi/session/session_memory.h"

namespace tunora_web {
namespace {

// The worker's memory: a check of a session it has seen, in a file that has
// not changed since, skips the lock and the scan of the whole file.
SessionMemory g_memory;

// The library refuses every check without one of these set.
bool ClientAddressGiven() {
  for (const char* name : {SZ_FORWARDED_FOR_VARIABLE, SZ_CLIENT_IP_VARIABLE, SZ_REMOTE_ADDR_VARIABLE})
    if (getenv(name) != nullptr) return true;
  return false;
}

// The library's check, behind the turnstile.
int AskTheLibrary(const std::string& sessionId, std::string& name) {
  // As large as a whole session record, so the name is never cut: a cut
  // name could be another account's.
  char buffer[TUNORA_SESSION_RECORD_SIZE] = {};
  int result;
  {
    SessionLockQueue turnstile;
    result = TunoraIphoneIsAuthorized(sessionId.c_str(), buffer, sizeof buffer);
  }
  if (result == TUNORA_AUTHORIZED_USER || result == TUNORA_AUTHORIZED_ADMIN) name = buffer;
  return result;
}

// What the library answers for a session of user that its file still
// holds: the same two questions, asked now. Nothing when the administrator
// check fails: the library then logs that with the SDK's detail.
std::optional<int> StandingOf(const std::string& user) {
  if (!HoldsApplicationPrivilege(user)) return TUNORA_NOT_AUTHORIZED;
  int administrator = VLIBGroupIsAdminGroupMem(user.c_str(), 0);
  if (administrator == -1) return std::nullopt;
  return administrator == 1 ? TUNORA_AUTHORIZED_ADMIN : TUNORA_AUTHORIZED_USER;
}

// The library's answer for sessionId, or the same answer from memory when
// the file is the one it last read for that id.
int Authorize(const std::string& sessionId, std::string& name) {
  if (!ClientAddressGiven()) return TUNORA_NOT_AUTHORIZED;
  std::optional<SessionFileIdentity> before = SettledSessionFileIdentity();
  if (before) {
    if (std::optional<std::string> user = g_memory.Recall(*before, sessionId)) {
      if (std::optional<int> standing = StandingOf(*user)) {
        name = *user;
        return *standing;
      }
    }
  }
  int result = AskTheLibrary(sessionId, name);
  if (result != TUNORA_AUTHORIZED_USER && result != TUNORA_AUTHORIZED_ADMIN) return result;
  // Only what the library read from a file that stayed the same throughout.
  std::optional<SessionFileIdentity> after = SettledSessionFileIdentity();
  if (before && after && *before == *after) g_memory.Remember(*after, sessionId, name);
  return result;
}

}  // namespace

bool LooksLikeSessionId(const std::string& id) {
  if (id.size() != TUNORA_SESSION_ID_LENGTH) return false;
  return id.find_first_not_of(SZ_SESSION_ID_ALPHABET) == std::string::npos;
}

bool CheckSession(const std::string& sessionId, SessionUser& user) {
  if (!LooksLikeSessionId(sessionId)) return false;
  std::string name;
  int result = Authorize(sessionId, name);
  if (result != TUNORA_AUTHORIZED_USER && result != TUNORA_AUTHORIZED_ADMIN) return false;
  user.sessionId = sessionId;
  user.name = name;
  user.administrator = result == TUNORA_AUTHORIZED_ADMIN;
  return true;
}

Json::Value UserJson(const SessionUser& user) {
  Json::Value json;
  json["user"] = user.name;
  json["admin"] = user.administrator;
  return json;
}

SessionUser RequireSession(const Request& request) {
  std::optional<std::string> id = request.Cookie("id");
  if (!id) throw HttpError(401, "Please log in.");
  SessionUser user;
  if (!CheckSession(*id, user)) throw HttpError(401, "The session has ended; please log in again.");
  return user;
}

}  // namespace tunora_web

#include "web/cgi/session/session_check.h"

#include "tunora_iphone.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/session/session_lock_queue.h"

namespace tunora_web {

bool LooksLikeSessionId(const std::string& id) {
  if (id.size() != TUNORA_SESSION_ID_LENGTH) return false;
  return id.find_first_not_of(SZ_SESSION_ID_ALPHABET) == std::string::npos;
}

bool CheckSession(const std::string& sessionId, SessionUser& user) {
  if (!LooksLikeSessionId(sessionId)) return false;
  // As large as a whole session record, so the name is never cut: a cut
  // name could be another account's.
  char name[TUNORA_SESSION_RECORD_SIZE] = {};
  int result;
  {
    SessionLockQueue turnstile;
    result = TunoraIphoneIsAuthorized(sessionId.c_str(), name, sizeof name);
  }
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

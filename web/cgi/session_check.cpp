#include "web/cgi/session_check.h"

#include "tunora_iphone.h"
#include "web/cgi/http_error.h"

namespace tunora_web {

bool LooksLikeSessionId(const std::string& id) {
  if (id.size() != 13) return false;
  for (char c : id) {
    bool ok =
        c == '.' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!ok) return false;
  }
  return true;
}

bool CheckSession(const std::string& sessionId, SessionUser& user) {
  if (!LooksLikeSessionId(sessionId)) return false;
  // Larger than a whole session record (747 characters), so the name is
  // never cut: a cut name could be another account's.
  char name[1024] = {};
  int result = TunoraIphoneIsAuthorized(sessionId.c_str(), name, sizeof name);
  if (result != 1 && result != 2) return false;
  user.sessionId = sessionId;
  user.name = name;
  user.administrator = result == 2;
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

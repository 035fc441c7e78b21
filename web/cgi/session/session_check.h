// The session check every program but the login makes first: the cookie
// "id" handed to the library's authorization check.
#ifndef TUNORA_WEB_SESSION_CHECK_H
#define TUNORA_WEB_SESSION_CHECK_H

#include <json/value.h>

#include <string>

#include "web/cgi/frame/request.h"

namespace tunora_web {

struct SessionUser {
  std::string sessionId;
  std::string name;
  bool administrator = false;
};

// The session id as the library draws them (SZ_SESSION_ID_ALPHABET,
// TUNORA_SESSION_ID_LENGTH). Anything else is no session of ours.
bool LooksLikeSessionId(const std::string& id);

// The user of a live session, or nothing.
bool CheckSession(const std::string& sessionId, SessionUser& user);

// What the login and the session check answer: {"user", "admin"}.
Json::Value UserJson(const SessionUser& user);

// The user of the request's session; 401 without a cookie or for a dead one.
SessionUser RequireSession(const Request& request);

}  // namespace tunora_web

#endif

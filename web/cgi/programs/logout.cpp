// POST logout.cgi: ends the session and expires the cookie.
#include "tunora_iphone.h"
#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/session/session_check.h"
#include "web/cgi/session/session_lock_queue.h"

namespace tunora_web {
namespace {

void Logout(const Request& request) {
  RequireMethod(request, "POST");
  RequireNoPathInfo(request);
  RequireSameOrigin();
  SessionUser user = RequireSession(request);
  int result;
  {
    SessionLockQueue turnstile;
    result = TunoraIphoneLogout(user.sessionId.c_str());
  }
  if (result != TUNORA_LOGOUT_OK) throw HttpError(503, "The session could not be closed; please try again.");
  Json::Value body;
  body["ok"] = true;
  // Same name and no Path, like the library's line, so it replaces that cookie.
  WriteJson(200, body, {"Set-Cookie: id=; Max-Age=0; Expires=Thu, 01 Jan 1970 00:00:00 GMT"});
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Logout); }

// POST login.cgi (user, password): the library's login, whose cookie line
// becomes a header of this answer.
#include <stdlib.h>

#include "platform/system_sdk.h"
#include "tunora_iphone.h"
#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/client_address.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/library_header_lines.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/session/login_pace.h"
#include "web/cgi/session/login_throttle.h"
#include "web/cgi/session/session_check.h"
#include "web/cgi/session/session_limit.h"
#include "web/cgi/session/session_lock_queue.h"

namespace tunora_web {
namespace {

const char kWrongCredentials[] = "Wrong user name or password, or the account may not use the music server.";

// The library says an account has expired before it tests the password:
// only the right password may learn that, so the test is made here.
bool PasswordRight(_LOGIN_REC& record) {
  return VanoCgiTestLoginEx(&record, "vano_no_otp_auth", "Tunora") == 1;
}

// The refusals a person can act on; the password never appears in them.
HttpError Refusal(int result) {
  switch (result) {
    case TUNORA_LOGIN_EXPIRED:  // with the right password only
      return HttpError(403, "This account has expired.");
    case TUNORA_LOGIN_ROOT:
      return HttpError(403, "The superuser cannot log in here.");
    case TUNORA_LOGIN_ERROR:
      return HttpError(503, "The account could not be checked; please try again.");
    case TUNORA_LOGIN_REFUSED:  // also a name with no account, before the password is tested
    default:                    // the login test's own answer: 0 for a wrong password
      // One answer for all three, or the page would tell which accounts exist.
      return HttpError(401, kWrongCredentials);
  }
}

bool SessionNotPossibleHere() {
  // The session record keeps the address between ':' separators, so a
  // textual IPv6 address can have none.
  return Request::Variable(SZ_FORWARDED_FOR_VARIABLE).find(':') != std::string::npos ||
         Request::Variable(SZ_REMOTE_ADDR_VARIABLE).find(':') != std::string::npos;
}

void Login(const Request& request) {
  RequireMethod(request, "POST");
  RequireNoPathInfo(request);
  RequireSameOrigin();
  std::string user = request.RequiredParam("user");
  std::string password = request.RequiredParam("password");
  if (user.empty() || password.empty()) throw HttpError(400, "Enter a user name and a password.");
  LoginThrottle throttle(user, ClientAddress());
  throttle.RequireNotThrottled();
  LoginPace pace;

  // The library reports a created session through "id"; start without one.
  unsetenv("id");
  // The library prints its cookie line itself: it becomes a header of the
  // answer.
  _LOGIN_REC record{user.c_str(), password.c_str(), nullptr, 0};
  LoginLockQueue turnstile;
  int result = TUNORA_LOGIN_ERROR;
  std::vector<std::string> cookie = HeaderLinesPrintedBy([&] { result = TunoraIphoneLogin(&record); });
  // Held on through the new session's check below, which then needs no
  // second wait in the queue.
  turnstile.Settle();
  if (result != TUNORA_LOGIN_OK) turnstile.Leave();
  if (result == TUNORA_LOGIN_EXPIRED && !PasswordRight(record)) result = TUNORA_LOGIN_REFUSED;
  if (result != TUNORA_LOGIN_OK) {
    // A fault of the server or a right password is no guess.
    if (result != TUNORA_LOGIN_ERROR && result != TUNORA_LOGIN_EXPIRED) throttle.Failed();
    pace.WaitForFailureAnswer();
    HttpError refusal = Refusal(result);
    WriteError(refusal.status(), refusal.what());
    return;
  }
  throttle.Succeeded();
  const char* sessionId = getenv("id");
  SessionUser session;
  if (sessionId == nullptr) {
    WriteError(503, SessionNotPossibleHere()
                        ? "Logging in over an IPv6 address is not possible; use the server's IPv4 address."
                        : "The session could not be created; please try again.");
    return;
  }
  if (!CheckSession(sessionId, session)) {
    // Logged in, but the check refuses the session at once: close it again.
    SessionLockQueue through;
    TunoraIphoneLogout(sessionId);
    WriteError(503, "The session could not be opened; please try again.");
    return;
  }
  LimitSessions(session.name, sessionId);
  turnstile.Leave();
  WriteJson(200, UserJson(session), cookie);
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Login); }

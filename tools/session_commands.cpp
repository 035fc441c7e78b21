// login, check, logout: the mobile session cycle, one request per command.
#include <stdlib.h>

#include "tools/client_address.h"
#include "tools/commands.h"
#include "tools/library_exports.h"
#include "tools/password.h"
#include "tools/stdout_capture.h"

namespace tunora_tool {
namespace {

// sessionCreated only matters for TUNORA_LOGIN_OK; every code without a case of its own falls to
// the default text.
std::string LoginMeaning(int result, bool sessionCreated) {
  switch (result) {
    case TUNORA_LOGIN_OK:
      return sessionCreated ? "accepted, session created"
                            : "accepted, but no session was created (-v shows the library's log lines)";
    case TUNORA_LOGIN_EXPIRED:
      return "refused: the account has expired";
    case TUNORA_LOGIN_REFUSED:
      return "refused: no permission for the music application, or no such account";
    case TUNORA_LOGIN_ROOT:
      return "refused: root may not log in here";
    case TUNORA_LOGIN_ERROR:
      return "error: bad parameter or a failed account check";
    default:
      return "refused by the login test (wrong user name or password?)";
  }
}

// Any result other than the two authorized ones, errors included, reads as not authorized.
std::string Standing(int result) {
  if (result == TUNORA_AUTHORIZED_ADMIN) return "administrator";
  if (result == TUNORA_AUTHORIZED_USER) return "user";
  return "not authorized";
}

// Call this after Fail: it looks at the exit code and appends to the problem already there, giving
// "login did not create a session; " and the hint.
void AddressHintOnFailure(Report& report) {
  if (!report.ok() && !HasClientAddress()) report.problem += "; " + MissingClientAddressHint();
}

}  // namespace

// An unreadable password ends as a usage error (exit code 2) before the library is looked up.
Report RunLogin(const LoginArgs& args) {
  std::string password;
  std::string problem;
  if (!ReadPassword(password, problem)) {
    Report report;
    report.Fail(kExitUsage, problem);
    return report;
  }
  return LoginAs(args.user, password);
}

Report LoginAs(const std::string& user, const std::string& password) {
  Report report;
  auto* tunoraLogin = TUNORA_FIND_EXPORT(TunoraIphoneLogin, report);
  // A null pointer ends the command with the report as the lookup left it.
  if (tunoraLogin == nullptr) return report;
  // The record gets pointers into user and password, which both outlive the call.
  _LOGIN_REC record{user.c_str(), password.c_str(), nullptr, 0};

  // "id" tells whether the library created a session; start without one.
  unsetenv("id");
  // Capturing starts just before the call and ends right after it, so the header reaches the
  // report instead of mixing with the output Emit prints later. If capture cannot be set up,
  // header stays empty.
  StdoutCapture capture;
  int result = tunoraLogin(&record);
  std::string header = capture.Finish();
  const char* sessionId = getenv("id");
  // Both signs are needed: with TUNORA_LOGIN_OK but no id set, created is false, the meaning says
  // no session was created and the command exits with 1.
  bool created = result == TUNORA_LOGIN_OK && sessionId != nullptr;

  report.json["user"] = user;
  report.json["result"] = result;
  report.json["meaning"] = LoginMeaning(result, created);
  report.json["header"] = header;
  // The key is present either way, null when no session was created.
  report.json["sessionId"] = created ? Json::Value(sessionId) : Json::Value();
  // The header line exactly as the CGI would send it, then what it means.
  report.text += header;
  report.Line("login " + user + ": result " + std::to_string(result) + " (" + LoginMeaning(result, created) +
              ")");
  if (created) report.Line(std::string("session id: ") + sessionId);
  if (!created) report.Fail(kExitFailed, "login did not create a session");
  AddressHintOnFailure(report);
  return report;
}

Report RunCheck(const SessionArgs& args) {
  Report report;
  auto* isAuthorized = TUNORA_FIND_EXPORT(TunoraIphoneIsAuthorized, report);
  if (isAuthorized == nullptr) return report;
  // The buffer starts out empty and its size goes along; the name in it is used only for an
  // authorized result.
  char userName[TUNORA_SESSION_RECORD_SIZE] = "";
  int result = isAuthorized(args.sessionId.c_str(), userName, sizeof userName);
  bool authorized = result == TUNORA_AUTHORIZED_USER || result == TUNORA_AUTHORIZED_ADMIN;
  report.json["sessionId"] = args.sessionId;
  report.json["result"] = result;
  report.json["authorized"] = authorized;
  report.json["standing"] = Standing(result);
  report.json["user"] = authorized ? Json::Value(userName) : Json::Value();
  if (authorized) {
    report.Line("session " + args.sessionId + ": user " + userName + ", " + Standing(result) + " (result " +
                std::to_string(result) + ")");
  } else {
    report.Line("session " + args.sessionId + ": not authorized (result " + std::to_string(result) + ")");
    report.Fail(kExitFailed, "the session is not authorized");
  }
  AddressHintOnFailure(report);
  return report;
}

Report RunLogout(const SessionArgs& args) {
  Report report;
  auto* tunoraLogout = TUNORA_FIND_EXPORT(TunoraIphoneLogout, report);
  if (tunoraLogout == nullptr) return report;
  int result = tunoraLogout(args.sessionId.c_str());
  report.json["sessionId"] = args.sessionId;
  report.json["result"] = result;
  if (result == TUNORA_LOGOUT_OK) {
    report.Line("session " + args.sessionId + ": logged out (result 1; no session is left with this id)");
  } else {
    report.Line("session " + args.sessionId + ": logout failed (result " + std::to_string(result) +
                "); the session stays until a logout succeeds");
    // The text line goes to standard output and this problem to standard error, so a failed logout
    // shows both in text mode.
    report.Fail(kExitFailed, "logout failed, the session stays (-v shows the library's log lines)");
  }
  return report;
}

}  // namespace tunora_tool

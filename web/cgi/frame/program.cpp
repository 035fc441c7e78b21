#include "web/cgi/frame/program.h"

#include <stdio.h>

#include <exception>

#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/client_address.h"
#include "web/cgi/frame/host_check.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/privileges.h"

namespace tunora_web {
namespace {

// Standard error reaches the web server's error log.
void LogProblem(const char* what) {
  fprintf(stderr, "%s: %s\n", Request::Variable("SCRIPT_NAME").c_str(), what);
}

}  // namespace

int RunProgram(const std::function<void(const Request&)>& handler) {
  try {
    LowerPrivileges();
    DecideClientAddress();
    RequireOwnHost();
    Request request;
    handler(request);
    return 0;
  } catch (const HttpError& error) {
    if (AnswerStarted()) {
      LogProblem(error.what());
      return 1;
    }
    WriteError(error.status(), error.what(), error.headers());
    return 0;
  } catch (const std::exception& error) {
    LogProblem(error.what());
    if (AnswerStarted()) return 1;
    WriteError(500, "The music server could not answer this request.");
    return 0;
  }
}

}  // namespace tunora_web

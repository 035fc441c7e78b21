#include "web/cgi/frame/serve_request.h"

#include <exception>

#include "web/cgi/frame/client_address.h"
#include "web/cgi/frame/host_check.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/frame/privileges.h"
#include "web/cgi/frame/request_state.h"

namespace tunora_web {
namespace {

constexpr char kFault[] = "The music server could not answer this request.";

// The front's own answer to an error, or the page's when it has none. The
// front's writer failing leaves nothing more to say than the log line.
bool Refuse(const Refusal& refuse, const HttpError& error) {
  try {
    if (refuse)
      refuse(error);
    else
      WriteError(error.status(), error.what(), error.headers());
    return true;
  } catch (const std::exception& failure) {
    TUNORA_WEB_LOG("%s", failure.what());
    return false;
  }
}

}  // namespace

bool ServeRequest(const Handler& handler, SavedRoot savedRoot, const Refusal& refuse,
                  const Variables& variables, cgicc::CgiInput& input, AnswerOutput& output) {
  ForgetRequestState();
  Variables decided = variables;
  DecideClientAddress(decided);
  InstallEnvironment(decided);
  Answer answer(output);
  CurrentAnswer current(answer);
  try {
    LowerPrivileges();
    if (savedRoot != SavedRoot::kKeep) PermanentlyDropPrivileges(savedRoot == SavedRoot::kDropWithHelper);
    RequireOwnHost();
    Request request(input);
    handler(request);
    // A client that went away is no fault of the program.
    answer.Flush();
    return true;
  } catch (const HttpError& error) {
    if (answer.started()) {
      TUNORA_WEB_LOG("%s", error.what());
      return false;
    }
    return Refuse(refuse, error);
  } catch (const std::exception& error) {
    TUNORA_WEB_LOG("%s", error.what());
    if (answer.started()) return false;
    return Refuse(refuse, HttpError(500, kFault));
  } catch (...) {
    // Nothing a program throws may end a worker that serves others.
    TUNORA_WEB_LOG("the handler threw something that is no exception");
    if (answer.started()) return false;
    return Refuse(refuse, HttpError(500, kFault));
  }
}

}  // namespace tunora_web

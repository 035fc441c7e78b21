#include "web/cgi/frame/serve_request.h"

#include <exception>

#include "web/cgi/frame/client_address.h"
#include "web/cgi/frame/host_check.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/frame/privileges.h"
#include "web/cgi/frame/request_state.h"

namespace tunora_web {

bool ServeRequest(const Handler& handler, SavedRoot savedRoot, const Variables& variables,
                  cgicc::CgiInput& input, AnswerOutput& output) {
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
    WriteError(error.status(), error.what(), error.headers());
    return true;
  } catch (const std::exception& error) {
    TUNORA_WEB_LOG("%s", error.what());
    if (answer.started()) return false;
    WriteError(500, "The music server could not answer this request.");
    return true;
  } catch (...) {
    // Nothing a program throws may end a worker that serves others.
    TUNORA_WEB_LOG("the handler threw something that is no exception");
    if (answer.started()) return false;
    WriteError(500, "The music server could not answer this request.");
    return true;
  }
}

}  // namespace tunora_web

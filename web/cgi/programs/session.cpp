// GET session.cgi: who the session's user is.
#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/session/session_check.h"

namespace tunora_web {
namespace {

void Session(const Request& request) {
  RequireMethod(request, "GET");
  RequireNoPathInfo(request);
  SessionUser user = RequireSession(request);
  WriteJson(200, UserJson(user));
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Session, tunora_web::SavedRoot::kDrop); }

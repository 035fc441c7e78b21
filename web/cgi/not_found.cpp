// The web server's handler for addresses that name nothing (and for a
// refused file): the JSON error every other program answers with.
#include <stdlib.h>

#include "web/cgi/answer.h"
#include "web/cgi/program.h"

namespace tunora_web {
namespace {

void NotFound(const Request&) {
  // lighttpd passes the status it would have sent.
  int status = atoi(Request::Variable("REDIRECT_STATUS").c_str());
  if (status == 403)
    WriteError(403, "This address is not open to you.");
  else
    WriteError(404, "There is nothing at this address.");
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::NotFound); }

// The web server's handler for addresses that name nothing (and for a
// refused file): the JSON error every other program answers with.
#include <stdlib.h>

#include <string>

#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/frame/request.h"

namespace tunora_web {
namespace {

// What each refusal of the web server means to the person who sees it.
std::string Message(int status) {
  switch (status) {
    case 400:
      return "The request is malformed.";
    case 403:
      return "This address is not open to you.";
    case 404:
      return "There is nothing at this address.";
    case 405:
      return "This address does not take that method.";
    case 408:
      return "The request came too slowly.";
    case 411:
      return "The request must give its length.";
    case 413:
      return "The request is too large (at most " + std::to_string(kMaxBodyBytes) + " bytes).";
    case 414:
      return "The address is too long.";
    case 417:
      return "The server does not meet that expectation.";
    case 431:
      return "The request's headers are too large.";
    case 501:
      return "The server does not do that.";
    case 505:
      return "The server does not speak that HTTP version.";
    default:
      return "The music server could not answer this request.";
  }
}

void NotFound(const Request&) {
  // lighttpd passes the status it would have sent; without one this is an
  // address that names nothing.
  std::string text = Request::Variable("REDIRECT_STATUS");
  char* end = nullptr;
  long status = strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || status < 400 || status > 599) status = 404;
  // StatusText knows the statuses a program may answer; another one is 500.
  int sent = StatusText(static_cast<int>(status)).compare(0, 3, std::to_string(status)) == 0
                 ? static_cast<int>(status)
                 : 500;
  WriteError(sent, Message(sent));
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::NotFound); }

// The frame of every CGI program: lower the privileges, decide the client
// address, refuse a foreign Host, read the request, run the program's
// handler, and turn what it throws into an error answer.
#ifndef TUNORA_WEB_PROGRAM_H
#define TUNORA_WEB_PROGRAM_H

#include <functional>

#include "web/cgi/frame/request.h"

namespace tunora_web {

// The program's exit code: 0 when an answer was written.
int RunProgram(const std::function<void(const Request&)>& handler);

}  // namespace tunora_web

#endif

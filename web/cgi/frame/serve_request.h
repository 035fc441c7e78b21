// One request through the frame, for a CGI program and a worker alike.
#ifndef TUNORA_WEB_SERVE_REQUEST_H
#define TUNORA_WEB_SERVE_REQUEST_H

#include <cgicc/CgiInput.h>

#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/frame/request_environment.h"

namespace tunora_web {

// Forgets what helpers kept for the last request, makes variables (with
// the client address decided) the process environment, and answers the
// request on output: the handler's answer, or the error it threw. False
// when the answer broke off after its start (an error once bytes had gone
// out), which only the log then tells.
bool ServeRequest(const Handler& handler, SavedRoot savedRoot, const Refusal& refuse,
                  const Variables& variables, cgicc::CgiInput& input, AnswerOutput& output);

}  // namespace tunora_web

#endif

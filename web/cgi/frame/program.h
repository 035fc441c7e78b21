// The frame of every program of the front end: lower the privileges, give
// the request its own environment and answer, decide the client address,
// refuse a foreign Host, read the request, run the program's handler, and
// turn what it throws into an error answer.
//
// The same program runs as a CGI program (one request, then exit) or as a
// long-lived FastCGI worker (one request after another, nothing carried
// from one to the next), whichever way the web server started it.
#ifndef TUNORA_WEB_PROGRAM_H
#define TUNORA_WEB_PROGRAM_H

#include <functional>

#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/request.h"

namespace tunora_web {

using Handler = std::function<void(const Request&)>;

// How a front answers an error it did not answer itself: what the frame
// refused before the handler ran (method, size, Host, the request's own
// form) or what escaped the handler. Each front says it in its own terms;
// an empty one is the page's JSON error (WriteError).
using Refusal = std::function<void(const HttpError&)>;

// Whether the program needs the superuser back after its start (the saved
// user id 0, see privileges.h): the playlist folders' file steps, getcover's
// module in a folder the account cannot reach. A program that needs none
// gives it up for good before its first request; kDropWithHelper gives it up
// too, and leaves the steps that need it to a helper (root_helper.h).
enum class SavedRoot { kKeep, kDrop, kDropWithHelper };

// Serves the requests; the process's exit code (0 when every answer was
// written).
int RunProgram(const Handler& handler, SavedRoot savedRoot = SavedRoot::kKeep, const Refusal& refuse = {});

}  // namespace tunora_web

#endif

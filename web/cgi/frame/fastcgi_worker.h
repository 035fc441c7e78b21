// A program as a long-lived FastCGI responder: started by the web server's
// process manager with a listening socket as standard input, it serves one
// request after another on the one frame a CGI program uses, each with its
// own environment, input and answer.
#ifndef TUNORA_WEB_FASTCGI_WORKER_H
#define TUNORA_WEB_FASTCGI_WORKER_H

#include "web/cgi/frame/program.h"
#include "web/cgi/frame/request_environment.h"

namespace tunora_web {

// Whether the process was started as a FastCGI responder.
bool StartedAsFastCgiWorker();

// Serves requests until the listening socket fails or the process manager
// asks the worker to stop; the exit code. started: the environment the
// worker was started with, whose own settings every request keeps.
int ServeFastCgiRequests(const Handler& handler, SavedRoot savedRoot, const Refusal& refuse,
                         const Variables& started);

}  // namespace tunora_web

#endif

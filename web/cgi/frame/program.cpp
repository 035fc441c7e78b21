#include "web/cgi/frame/program.h"

#include <unistd.h>

#include "web/cgi/frame/fastcgi_worker.h"
#include "web/cgi/frame/request_environment.h"
#include "web/cgi/frame/serve_request.h"
#include "web/cgi/frame/standard_streams.h"

namespace tunora_web {

int RunProgram(const Handler& handler, SavedRoot savedRoot) {
  Variables started(environ);
  if (StartedAsFastCgiWorker()) return ServeFastCgiRequests(handler, savedRoot, started);
  StandardInput input;
  StandardOutput output;
  return ServeRequest(handler, savedRoot, started, input, output) ? 0 : 1;
}

}  // namespace tunora_web

#include "web/cgi/frame/program.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "web/cgi/frame/fastcgi_worker.h"
#include "web/cgi/frame/request_environment.h"
#include "web/cgi/frame/serve_request.h"
#include "web/cgi/frame/standard_streams.h"

namespace tunora_web {

namespace {

// A process manager may start a worker with standard output or error
// closed: /dev/null then takes their place, so no file opened later becomes
// one of them (the library prints its cookie line to standard output).
void OpenStandardDescriptors() {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int nothing = open("/dev/null", O_RDWR);
    if (nothing >= 0 && nothing != fd) {
      dup2(nothing, fd);
      close(nothing);
    }
  }
}

}  // namespace

int RunProgram(const Handler& handler, SavedRoot savedRoot, const Refusal& refuse) {
  OpenStandardDescriptors();
  Variables started(environ);
  if (StartedAsFastCgiWorker()) return ServeFastCgiRequests(handler, savedRoot, refuse, started);
  StandardInput input;
  StandardOutput output;
  return ServeRequest(handler, savedRoot, refuse, started, input, output) ? 0 : 1;
}

}  // namespace tunora_web

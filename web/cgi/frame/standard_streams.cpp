#include "web/cgi/frame/standard_streams.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace tunora_web {

size_t StandardInput::read(char* data, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t got = ::read(STDIN_FILENO, data + done, length - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

std::string StandardInput::getenv(const char* name) {
  const char* value = ::getenv(name);
  return value != nullptr ? value : "";
}

bool StandardOutput::Write(const char* data, size_t size) { return fwrite(data, 1, size, stdout) == size; }

bool StandardOutput::Flush() { return fflush(stdout) == 0; }

}  // namespace tunora_web

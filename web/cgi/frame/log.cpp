#include "web/cgi/frame/log.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <syslog.h>
#include <unistd.h>

namespace tunora_web {
namespace {

// Longer lines are cut: a log line is for a person to read.
constexpr size_t kMaxLine = 1024;

// "program: file:line: text" into line (kMaxLine bytes), with no newline;
// its length.
size_t Format(char* line, const char* file, int number, const char* format, va_list arguments) {
  const char* slash = strrchr(file, '/');
  int head = snprintf(line, kMaxLine, "%s: %s:%d: ", program_invocation_short_name,
                      slash != nullptr ? slash + 1 : file, number);
  size_t length = head > 0 ? static_cast<size_t>(head) : 0;
  if (length >= kMaxLine) return kMaxLine - 1;
  int text = vsnprintf(line + length, kMaxLine - length, format, arguments);
  if (text > 0) length += static_cast<size_t>(text);
  return length < kMaxLine ? length : kMaxLine - 1;
}

}  // namespace

void LogAt(const char* file, int line, const char* format, ...) {
  int error = errno;
  char text[kMaxLine + 1];
  va_list arguments;
  va_start(arguments, format);
  size_t length = Format(text, file, line, format, arguments);
  va_end(arguments);
  text[length++] = '\n';
  for (size_t done = 0; done < length;) {
    ssize_t put = write(STDERR_FILENO, text + done, length - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  errno = error;
}

void RecordAt(int priority, const char* file, int line, const char* format, ...) {
  int error = errno;
  char text[kMaxLine];
  va_list arguments;
  va_start(arguments, format);
  Format(text, file, line, format, arguments);
  va_end(arguments);
  syslog(priority, "%s", text);
  errno = error;
}

}  // namespace tunora_web

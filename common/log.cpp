/*
 * Formats one printf-style line and passes it to syslog through vsyslog.
 */
#include "common/log.h"

#include <stdarg.h>

namespace tunora {

void LogLine(int priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsyslog(priority, format, args);
  va_end(args);
}

}  // namespace tunora

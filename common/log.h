// One place for the library's system-log lines.
//
// Every line starts with the source unit's name and the source line, in one
// of two styles: "%s (%d) " or "%s:%d ". The macros below write that prefix,
// so a call gives only its own text and cannot get the prefix wrong. Formats
// are literals; outside text only ever travels as an argument.
//
// The CMake target of another unit defines TN_LOG_UNIT (mp3/: "mp3_utils").
#ifndef TUNORA_COMMON_LOG_H
#define TUNORA_COMMON_LOG_H

#include <syslog.h>

#ifndef TN_LOG_UNIT
#define TN_LOG_UNIT "tunora_iphone"
#endif

namespace tunora {
void LogLine(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
}  // namespace tunora

// The two prefix styles, for a line logged on behalf of another place (the
// run-as guard names the line of its scope): "unit (line) text", "unit:line text".
#define TN_LOG_PAREN_AT(priority, unit, line, text, ...) \
  ::tunora::LogLine(priority, "%s (%d) " text, unit, line, ##__VA_ARGS__)
#define TN_LOG_COLON_AT(priority, unit, line, text, ...) \
  ::tunora::LogLine(priority, "%s:%d " text, unit, line, ##__VA_ARGS__)

// Error lines of the current unit and source line, in either style.
#define TN_LOGE_PAREN(text, ...) TN_LOG_PAREN_AT(LOG_ERR, TN_LOG_UNIT, __LINE__, text, ##__VA_ARGS__)
#define TN_LOGE_COLON(text, ...) TN_LOG_COLON_AT(LOG_ERR, TN_LOG_UNIT, __LINE__, text, ##__VA_ARGS__)

// Arguments for the SDK error detail "[0x%04X %s:%d]" that ends a line
// about a failed SDK call.
#define TN_SDK_ERROR_DETAIL VLIBCErrGet(), VLIBCErrorGetFile(), VLIBCErrorGetLine()

#endif

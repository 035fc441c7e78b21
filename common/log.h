// One place for the library's system-log lines.
//
// Every line starts with the source unit's name and the source line, so the
// formats always carry "%s (%d) " or "%s:%d " in front. Formats are literals;
// outside text only ever travels as an argument.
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

// Error line of the current unit and source line.
#define TN_LOGE(format, ...) ::tunora::LogLine(LOG_ERR, format, TN_LOG_UNIT, __LINE__, ##__VA_ARGS__)

// Arguments for the SDK error detail "[0x%04X %s:%d]" that ends a line
// about a failed SDK call.
#define TN_SDK_ERROR_DETAIL VLIBCErrGet(), VLIBCErrorGetFile(), VLIBCErrorGetLine()

#endif

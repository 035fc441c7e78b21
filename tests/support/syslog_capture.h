// What the code under test really passed to the system log.
//
// The test executable defines syslog, vsyslog and their fortified variants,
// so the library (static or shared) binds to these definitions instead of
// libc's. Nothing reaches the machine's log.
#ifndef TUNORA_TESTS_SYSLOG_CAPTURE_H
#define TUNORA_TESTS_SYSLOG_CAPTURE_H

#include <string>
#include <vector>

namespace tunora_test {

struct LogEntry {
  int priority;  // as passed: facility and level together
  std::string text;
};

// The lines logged since the last call (or the start), and forgets them.
std::vector<LogEntry> TakeLogs();

// The texts alone, in order.
std::vector<std::string> TakeLogTexts();

// The texts with the source line number replaced by "N", for exact
// comparison: "tunora_iphone:N Bad parameters", "mp3_utils (N) Bad parameter.".
std::vector<std::string> TakeLogLines();

// The same form for one text.
std::string WithoutLineNumber(const std::string& text);

void ClearLogs();

}  // namespace tunora_test

#endif

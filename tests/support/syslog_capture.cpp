/*
 * Replaces the system log functions with ones that format each message and append it to one list
 * in memory. The Take functions empty that list, so a message is handed out once, whichever of
 * them is called first. One mutex guards the list, as code under test may log from several
 * threads.
 */
#include "syslog_capture.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <syslog.h>

#include <algorithm>
#include <mutex>

namespace tunora_test {
namespace {

std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

// Built on first use, so a message logged during static initialization already finds a list.
std::vector<LogEntry>& Logs() {
  static std::vector<LogEntry> logs;
  return logs;
}

void Capture(int priority, const char* format, va_list args) {
  // Longer messages are cut to 4095 characters.
  char text[4096];
  vsnprintf(text, sizeof text, format, args);
  if (getenv("TUNORA_TEST_LOG_STDERR") != nullptr) fprintf(stderr, "syslog<%d>: %s\n", priority, text);
  std::lock_guard<std::mutex> lock(LogMutex());
  Logs().push_back(LogEntry{priority, text});
}

}  // namespace

std::vector<LogEntry> TakeLogs() {
  std::lock_guard<std::mutex> lock(LogMutex());
  std::vector<LogEntry> taken;
  // The swap empties the shared list under the lock; callers then work on their own copy.
  taken.swap(Logs());
  return taken;
}

std::vector<std::string> TakeLogTexts() {
  std::vector<std::string> texts;
  for (const LogEntry& entry : TakeLogs()) texts.push_back(entry.text);
  return texts;
}

std::string WithoutLineNumber(const std::string& text) {
  size_t colon = text.find(':');
  size_t paren = text.find(" (");
  // npos is the largest size_t, so min picks whichever mark exists, or the earlier one. In
  // "mp3_utils (12) Bad" the blank is at 9, start becomes 10 and then 11, the first digit.
  size_t start = std::min(colon, paren == std::string::npos ? paren : paren + 1);
  if (start == std::string::npos) return text;
  ++start;
  size_t end = start;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  // Without digits after the mark the text stays unchanged.
  if (end == start) return text;
  return text.substr(0, start) + "N" + text.substr(end);
}

std::vector<std::string> TakeLogLines() {
  std::vector<std::string> lines;
  for (const LogEntry& entry : TakeLogs()) lines.push_back(WithoutLineNumber(entry.text));
  return lines;
}

void ClearLogs() { TakeLogs(); }

}  // namespace tunora_test

extern "C" {

void openlog(const char*, int, int) {}
void closelog(void) {}

void vsyslog(int priority, const char* format, va_list args) { tunora_test::Capture(priority, format, args); }

void syslog(int priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  tunora_test::Capture(priority, format, args);
  va_end(args);
}

void __vsyslog_chk(int priority, int, const char* format, va_list args) {
  tunora_test::Capture(priority, format, args);
}

void __syslog_chk(int priority, int, const char* format, ...) {
  va_list args;
  va_start(args, format);
  tunora_test::Capture(priority, format, args);
  va_end(args);
}

}  // extern "C"

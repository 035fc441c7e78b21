// One line in the web server's error log for anything a program must tell
// its administrator: "program: file:line: text", written to standard error
// (the server files it in its error log) in a single write, so lines of
// workers running side by side never interleave.
//
// Safe from any thread: no getenv, no strerror, no allocation.
#ifndef TUNORA_WEB_LOG_H
#define TUNORA_WEB_LOG_H

namespace tunora_web {

void LogAt(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The same line as a record of the system log (an authentication record:
// priority names facility and level, e.g. LOG_AUTH | LOG_NOTICE), where
// administrators look for them beside the appliance's own logins.
void RecordAt(int priority, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace tunora_web

#define TUNORA_WEB_LOG(...) ::tunora_web::LogAt(__FILE__, __LINE__, __VA_ARGS__)
#define TUNORA_WEB_RECORD(priority, ...) ::tunora_web::RecordAt((priority), __FILE__, __LINE__, __VA_ARGS__)

#endif

// Fuzzing calls the parser thousands of times a second: its log lines must
// not reach the machine's log.
#include <stdarg.h>

extern "C" void syslog(int, const char*, ...) {}
extern "C" void vsyslog(int, const char*, va_list) {}
extern "C" void __syslog_chk(int, int, const char*, ...) {}
extern "C" void __vsyslog_chk(int, int, const char*, va_list) {}

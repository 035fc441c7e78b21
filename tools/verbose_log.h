// -v: the library's system-log lines, shown on standard error as well.
#ifndef TUNORA_TOOLS_VERBOSE_LOG_H
#define TUNORA_TOOLS_VERBOSE_LOG_H

namespace tunora_tool {

// From now on every syslog line of this process also goes to standard
// error. The system log still receives it, as it would from the real host.
void EchoLogToStderr();

}  // namespace tunora_tool

#endif

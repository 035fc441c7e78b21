/*
 * Opens the syslog connection under "tunora" with copies going to standard error.
 */
#include "tools/verbose_log.h"

#include <syslog.h>

namespace tunora_tool {

void EchoLogToStderr() { openlog("tunora", LOG_PERROR, LOG_USER); }

}  // namespace tunora_tool

// The tool's subcommands. Each drives exports of the library the way a
// host CGI program would and reports what came back.
#ifndef TUNORA_TOOLS_COMMANDS_H
#define TUNORA_TOOLS_COMMANDS_H

#include <string>

#include "tools/report.h"

namespace tunora_tool {

Report RunMenu();

}  // namespace tunora_tool

#endif

// The login password: typed at a prompt without echo, or read from
// standard input. Never taken from the command line, where other users of
// the machine could read it.
#ifndef TUNORA_TOOLS_PASSWORD_H
#define TUNORA_TOOLS_PASSWORD_H

#include <string>

namespace tunora_tool {

// On a terminal, prompts on standard error with echo off; otherwise reads
// the first line of standard input. The line break is not part of the
// password. Returns false with a reason when no password could be read.
bool ReadPassword(std::string& password, std::string& problem);

}  // namespace tunora_tool

#endif

// The CGI variables the library takes the client address from.
#ifndef TUNORA_TOOLS_CLIENT_ADDRESS_H
#define TUNORA_TOOLS_CLIENT_ADDRESS_H

#include <string>

namespace tunora_tool {

// True when one of the client address variables of the library is set.
bool HasClientAddress();

// A hint for reports of commands that need the address.
std::string MissingClientAddressHint();

}  // namespace tunora_tool

#endif

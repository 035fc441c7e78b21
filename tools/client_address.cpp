#include "tools/client_address.h"

#include <stdlib.h>

namespace tunora_tool {

bool HasClientAddress() {
  for (const char* name : {"HTTP_X_FORWARDED_FOR", "HTTP_CLIENT_IP", "REMOTE_ADDR"})
    if (getenv(name) != nullptr) return true;
  return false;
}

std::string MissingClientAddressHint() {
  return "no client address: none of HTTP_X_FORWARDED_FOR, HTTP_CLIENT_IP and REMOTE_ADDR is set "
         "(use --client-ip ADDRESS)";
}

}  // namespace tunora_tool

/*
 * Tells whether the environment names a client address, and words the hint for when it does not.
 */
#include "tools/client_address.h"

#include <stdlib.h>

#include "tunora_iphone.h"

namespace tunora_tool {

bool HasClientAddress() {
  // Only presence counts: a variable set to an empty string is enough.
  for (const char* name : {SZ_FORWARDED_FOR_VARIABLE, SZ_CLIENT_IP_VARIABLE, SZ_REMOTE_ADDR_VARIABLE})
    if (getenv(name) != nullptr) return true;
  return false;
}

std::string MissingClientAddressHint() {
  return "no client address: none of " SZ_FORWARDED_FOR_VARIABLE ", " SZ_CLIENT_IP_VARIABLE
         " and " SZ_REMOTE_ADDR_VARIABLE " is set (use --client-ip ADDRESS)";
}

}  // namespace tunora_tool

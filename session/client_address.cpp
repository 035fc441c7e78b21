#include "session/client_address.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "session/session_constants.h"
#include "tunora_iphone.h"

namespace tunora {
namespace {

void CopyAddress(char* buffer, const char* value, size_t length) {
  if (length > kClientAddressSize - 1) length = kClientAddressSize - 1;
  memcpy(buffer, value, length);
  buffer[length] = '\0';
}

}  // namespace

int GetClientAddress(char* buffer) {
  // A variable that is set counts even when it is empty; the later ones are
  // then not consulted.
  if (const char* forwarded = getenv(SZ_FORWARDED_FOR_VARIABLE)) {
    CopyAddress(buffer, forwarded, strcspn(forwarded, ","));  // the first hop is the client
    return 0;
  }
  static const char* const kLaterVariables[] = {SZ_CLIENT_IP_VARIABLE, SZ_REMOTE_ADDR_VARIABLE};
  for (const char* name : kLaterVariables) {
    if (const char* value = getenv(name)) {
      CopyAddress(buffer, value, strlen(value));
      return 0;
    }
  }
  return -1;
}

}  // namespace tunora

#include "web/cgi/frame/client_address.h"

#include <arpa/inet.h>
#include <stdlib.h>
#include <string.h>

#include "tunora_iphone.h"

namespace tunora_web {
namespace {

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The address in binary with its family, so equal addresses in other
// spellings ("::1", "0:0::1") compare equal.
bool Binary(const std::string& text, int& family, unsigned char (&bytes)[16]) {
  memset(bytes, 0, sizeof bytes);
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) {
    family = AF_INET;
    return true;
  }
  if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
    family = AF_INET6;
    return true;
  }
  return false;
}

}  // namespace

bool IsListedAddress(const std::string& address, const std::string& list) {
  int family = 0;
  unsigned char wanted[16];
  if (!Binary(Trimmed(address), family, wanted)) return false;
  for (size_t start = 0; start <= list.size();) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    int entryFamily = 0;
    unsigned char entry[16];
    if (Binary(Trimmed(list.substr(start, comma - start)), entryFamily, entry) && entryFamily == family &&
        memcmp(entry, wanted, sizeof entry) == 0)
      return true;
    start = comma + 1;
  }
  return false;
}

std::string ClientAddress() {
  const char* forwarded = getenv(SZ_FORWARDED_FOR_VARIABLE);
  if (forwarded != nullptr && *forwarded != '\0') return forwarded;
  const char* peer = getenv(SZ_REMOTE_ADDR_VARIABLE);
  return peer != nullptr ? peer : "";
}

void DecideClientAddress(Variables& variables) {
  std::optional<std::string> peer = variables.Get(SZ_REMOTE_ADDR_VARIABLE);
  std::optional<std::string> trusted = variables.Get(kTrustedProxiesVariable);
  std::optional<std::string> forwarded = variables.Get(SZ_FORWARDED_FOR_VARIABLE);
  variables.Unset(SZ_CLIENT_IP_VARIABLE);
  if (!peer || !trusted || !IsListedAddress(*peer, *trusted) || !forwarded) {
    variables.Unset(SZ_FORWARDED_FOR_VARIABLE);
    return;
  }
  size_t comma = forwarded->rfind(',');
  std::string own = Trimmed(comma == std::string::npos ? *forwarded : forwarded->substr(comma + 1));
  if (own.empty())
    variables.Unset(SZ_FORWARDED_FOR_VARIABLE);
  else
    variables.Set(SZ_FORWARDED_FOR_VARIABLE, own);
}

}  // namespace tunora_web

#include "web/cgi/frame/host_check.h"

#include <arpa/inet.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "web/cgi/frame/http_error.h"

namespace tunora_web {
namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The name of "name:port", "[v6]:port", "name." in lower case; "" when the
// text is no name or address at all.
std::string NameOf(const std::string& host) {
  std::string name = host;
  if (!name.empty() && name[0] == '[') {
    size_t close = name.find(']');
    if (close == std::string::npos) return "";
    std::string rest = name.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return "";
    return Lower(name.substr(1, close - 1));
  }
  size_t colon = name.find(':');
  if (colon != std::string::npos) name.resize(colon);
  if (!name.empty() && name.back() == '.') name.pop_back();
  return Lower(name);
}

bool IsAddress(const std::string& name) {
  unsigned char bytes[16];
  return inet_pton(AF_INET, name.c_str(), bytes) == 1 || inet_pton(AF_INET6, name.c_str(), bytes) == 1;
}

std::vector<std::string> OwnNames() {
  std::vector<std::string> names = {"localhost"};
  char machine[HOST_NAME_MAX + 1] = {};
  if (gethostname(machine, sizeof machine - 1) == 0 && machine[0] != '\0') {
    std::string own = Lower(machine);
    names.push_back(own);
    std::string shortName = own.substr(0, own.find('.'));
    names.push_back(shortName);
    names.push_back(shortName + ".local");
  }
  const char* configured = getenv(kServerNamesVariable);
  std::string list = configured != nullptr ? configured : "";
  for (size_t start = 0; start < list.size();) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string entry = list.substr(start, comma - start);
    size_t first = entry.find_first_not_of(" \t"), last = entry.find_last_not_of(" \t");
    if (first != std::string::npos) names.push_back(NameOf(entry.substr(first, last - first + 1)));
    start = comma + 1;
  }
  return names;
}

}  // namespace

bool IsOwnHost(const std::string& host) {
  std::string name = NameOf(host);
  if (name.empty()) return false;
  if (IsAddress(name)) return true;
  for (const std::string& own : OwnNames())
    if (!own.empty() && own == name) return true;
  return false;
}

void RequireOwnHost() {
  const char* host = getenv("HTTP_HOST");
  // Without a Host header (HTTP/1.0) no browser page is asking.
  if (host == nullptr || *host == '\0') return;
  if (!IsOwnHost(host)) throw HttpError(421, "This server does not answer to that name.");
}

}  // namespace tunora_web

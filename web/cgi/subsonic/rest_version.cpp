#include "web/cgi/subsonic/rest_version.h"

#include <vector>

#include "web/cgi/subsonic/rest_call.h"

namespace tunora_web {
namespace {

// "1.16.1" as numbers; nothing when it is not one to three numbers.
std::optional<std::vector<int>> Parts(const std::string& text) {
  std::vector<int> parts;
  std::string digits;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      digits += text[i];
      if (digits.size() > 4) return std::nullopt;
      continue;
    }
    if (digits.empty() || (i < text.size() && text[i] != '.')) return std::nullopt;
    parts.push_back(std::stoi(digits));
    digits.clear();
  }
  if (parts.size() > 3) return std::nullopt;
  while (parts.size() < 3) parts.push_back(0);
  return parts;
}

}  // namespace

void CheckRestVersion(const std::optional<std::string>& version) {
  if (!version) return;
  std::optional<std::vector<int>> asked = Parts(*version), ours = Parts(kRestApiVersion);
  if (!asked) throw RestError(kRestMissingParameter, "The version \"v\" is a number like 1.16.1.");
  if ((*asked)[0] < (*ours)[0]) throw RestError(kRestClientMustUpgrade, "The client must upgrade.");
  if (*asked > *ours)
    throw RestError(kRestServerMustUpgrade,
                    "The server speaks version " + std::string(kRestApiVersion) + ".");
}

}  // namespace tunora_web

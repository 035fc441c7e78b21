// The SDK's string helpers.
#include <string.h>

#include "platform/system_sdk.h"
#include "platform_call.h"
#include "tunora_sim/error_codes.h"

using tunora_sim::detail::BeginCall;
using tunora_sim::detail::Call;

namespace VANOUtils {

// Every occurrence of the separator ends a piece, so two separators in a row
// give an empty piece and a text without the separator gives one piece.
int StringExplode(std::vector<std::string>& pieces, const std::string& text, const std::string& separator) {
  if (auto fault = BeginCall(Call("VANOUtils::StringExplode").Text(text).Text(separator))) return *fault;
  if (separator.empty()) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return 0;
  }
  try {
    std::vector<std::string> found;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
      found.push_back(text.substr(start, at - start));
    found.push_back(text.substr(start));
    pieces.swap(found);
    return 1;
  } catch (const std::bad_alloc&) {
    SIM_ERROR(tunora_sim::kErrNoMemory);
    return 0;
  }
}

}  // namespace VANOUtils

extern "C" {

// strtok_r without its hidden state: leading delimiters are skipped, the token
// is terminated in place and the cursor moves behind the terminator.
char* VLIBCStrTokIndex(char** cursor, const char* delimiters) {
  const char* shown = cursor != nullptr ? *cursor : nullptr;
  if (auto fault = BeginCall(Call("VLIBCStrTokIndex").Text(shown).Text(delimiters))) {
    (void)*fault;
    return nullptr;
  }
  if (cursor == nullptr || *cursor == nullptr || delimiters == nullptr) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return nullptr;
  }
  char* token = *cursor + strspn(*cursor, delimiters);
  if (*token == '\0') {
    *cursor = token;
    return nullptr;
  }
  char* end = token + strcspn(token, delimiters);
  if (*end != '\0') *end++ = '\0';
  *cursor = end;
  return token;
}

}  // extern "C"

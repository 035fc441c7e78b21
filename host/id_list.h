// A mixed id list as GetMediaListFromMixedIDList reads it: split at
// SZ_ID_LIST_SEPARATOR when the list holds it anywhere, else at
// SZ_ID_LIST_SHORT_SEPARATOR. Hosts join with the long separator, which no
// id of the four forms contains.
#ifndef TUNORA_HOST_ID_LIST_H
#define TUNORA_HOST_ID_LIST_H

#include <string>
#include <vector>

#include "tunora_iphone.h"

namespace tunora_host {

inline const char* IdListSeparator(const std::string& list) {
  return list.find(SZ_ID_LIST_SEPARATOR) != std::string::npos ? SZ_ID_LIST_SEPARATOR
                                                              : SZ_ID_LIST_SHORT_SEPARATOR;
}

// Every piece of text between occurrences of separator, empty ones
// included: one piece for a text without it.
inline std::vector<std::string> SplitAt(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  for (size_t start = 0;;) {
    size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pieces;
    start = end + separator.size();
  }
}

// The ids as the library sees them; an empty text is one empty id.
inline std::vector<std::string> SplitIdList(const std::string& list) {
  return SplitAt(list, IdListSeparator(list));
}

inline std::string JoinIdList(const std::vector<std::string>& ids) {
  std::string list;
  for (const std::string& id : ids) {
    if (!list.empty()) list += SZ_ID_LIST_SEPARATOR;
    list += id;
  }
  return list;
}

}  // namespace tunora_host

#endif

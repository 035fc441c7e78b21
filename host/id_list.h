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

// Every piece between separators, empty ones included, as the library
// sees them; an empty text is one empty id.
inline std::vector<std::string> SplitIdList(const std::string& list) {
  const std::string separator = IdListSeparator(list);
  std::vector<std::string> ids;
  for (size_t start = 0;;) {
    size_t end = list.find(separator, start);
    ids.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return ids;
    start = end + separator.size();
  }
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

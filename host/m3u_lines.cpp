#include "host/m3u_lines.h"

#include <vector>

namespace tunora_host {

size_t M3uTextStart(const std::string& text) {
  return text.compare(0, sizeof kM3uByteOrderMark - 1, kM3uByteOrderMark) == 0 ? sizeof kM3uByteOrderMark - 1
                                                                               : 0;
}

bool NextM3uLine(const std::string& text, size_t& start, std::string& line, bool& lineFeed) {
  if (start >= text.size()) return false;
  size_t end = text.find('\n', start);
  lineFeed = end != std::string::npos;
  if (!lineFeed) end = text.size();
  line = text.substr(start, end - start);
  start = end + 1;
  return true;
}

std::string M3uTrimmed(const std::string& line) {
  size_t first = line.find_first_not_of(kM3uBlanks);
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(kM3uBlanks) - first + 1);
}

bool M3uEntrySpan(const std::string& line, size_t& first, size_t& last) {
  first = line.find_first_not_of(kM3uBlanks);
  if (first == std::string::npos || line[first] == '#') return false;
  last = line.find_last_not_of(kM3uBlanks);
  return true;
}

bool IsM3uAddress(const std::string& entry) {
  size_t scheme = entry.find("://");
  return scheme != std::string::npos && scheme > 0 && entry.find('/') > scheme;
}

std::string M3uAbsolute(const std::string& entry, const std::string& folder) {
  if (IsM3uAddress(entry) || (!entry.empty() && entry[0] == '/')) return entry;
  return folder + "/" + entry;
}

std::string M3uFolded(const std::string& location) {
  if (IsM3uAddress(location)) return location;
  std::vector<std::string> parts;
  for (size_t start = 0; start <= location.size();) {
    size_t end = location.find('/', start);
    if (end == std::string::npos) end = location.size();
    std::string part = location.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string folded;
  for (const std::string& part : parts) folded += "/" + part;
  return folded.empty() ? "/" : folded;
}

}  // namespace tunora_host

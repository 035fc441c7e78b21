/*
 * Turns M3U text into entries and back. The parser walks the text line by line, collecting #EXTINF
 * data in a pending entry that the next location line completes. Locations that are not URLs
 * become absolute, folded paths.
 */
#include "m3u.h"

#include <stdlib.h>

namespace tunora_sim::detail {
namespace {

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool IsUrl(const std::string& entry) {
  size_t scheme = entry.find("://");
  return scheme != std::string::npos && scheme > 0 && entry.find('/') > scheme;
}

// "#EXTINF:<seconds>[ attributes],<title>"
void ReadExtinf(const std::string& line, M3uEntry& entry) {
  std::string rest = line.substr(8);
  size_t comma = rest.find(',');
  char* end = nullptr;
  long seconds = strtol(rest.c_str(), &end, 10);
  // Without leading digits strtol leaves end at the start, so the duration becomes -1, as it does
  // for negative numbers. "215,Song" gives 215 and "Song".
  entry.duration = end != rest.c_str() && seconds >= 0 ? seconds : -1;
  entry.title = comma != std::string::npos ? Trimmed(rest.substr(comma + 1)) : "";
}

}  // namespace

std::string NormalPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      // A ".." at the root has nothing to drop and is ignored: "/a/b/../c" gives "/a/c", and "/.."
      // gives "/".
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

std::vector<M3uEntry> ParseM3u(const std::string& text, const std::string& folder) {
  std::vector<M3uEntry> entries;
  M3uEntry pending;
  // Skips a UTF-8 byte order mark, which would otherwise hide the '#' of the first line.
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (line.compare(0, 8, "#EXTINF:") == 0) ReadExtinf(line, pending);
      continue;
    }
    if (IsUrl(line)) {
      pending.location = line;
    } else {
      pending.location = NormalPath(line[0] == '/' ? line : folder + "/" + line);
    }
    entries.push_back(pending);
    // Resetting here keeps a title or duration from leaking into a following entry that has no
    // #EXTINF line.
    pending = M3uEntry{};
  }
  return entries;
}

std::string FormatM3u(const std::vector<M3uEntry>& entries) {
  std::string text = "#EXTM3U\n";
  for (const M3uEntry& entry : entries) {
    // A title with unknown duration is written with -1, which ReadExtinf reads back as -1.
    if (!entry.title.empty() || entry.duration >= 0)
      text += "#EXTINF:" + std::to_string(entry.duration) + "," + entry.title + "\n";
    text += entry.location + "\n";
  }
  return text;
}

}  // namespace tunora_sim::detail

#include "m3u.h"

#include <stdlib.h>

#include "host/m3u_lines.h"

namespace tunora_sim::detail {
namespace {

// "#EXTINF:<seconds>[ attributes],<title>"
void ReadExtinf(const std::string& line, M3uEntry& entry) {
  std::string rest = line.substr(8);
  size_t comma = rest.find(',');
  char* end = nullptr;
  long seconds = strtol(rest.c_str(), &end, 10);
  entry.duration = end != rest.c_str() && seconds >= 0 ? seconds : -1;
  entry.title = comma != std::string::npos ? tunora_host::M3uTrimmed(rest.substr(comma + 1)) : "";
}

}  // namespace

std::vector<M3uEntry> ParseM3u(const std::string& text, const std::string& folder) {
  std::vector<M3uEntry> entries;
  M3uEntry pending;
  size_t start = tunora_host::M3uTextStart(text);
  std::string line;
  bool lineFeed;
  while (tunora_host::NextM3uLine(text, start, line, lineFeed)) {
    line = tunora_host::M3uTrimmed(line);
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (line.compare(0, 8, "#EXTINF:") == 0) ReadExtinf(line, pending);
      continue;
    }
    pending.location = tunora_host::M3uFolded(tunora_host::M3uAbsolute(line, folder));
    entries.push_back(pending);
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

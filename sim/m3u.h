// Reading and writing M3U playlists, plain and extended.
#ifndef TUNORA_SIM_M3U_H
#define TUNORA_SIM_M3U_H

#include <string>
#include <vector>

namespace tunora_sim::detail {

struct M3uEntry {
  std::string location;  // absolute path, or a URL as written
  std::string title;     // from #EXTINF, empty when none
  long duration = -1;    // seconds from #EXTINF, -1 when unknown
};

// Parses playlist text by the line rules of host/m3u_lines.h. Relative
// entries are resolved against folder, and "." and ".." are folded so that
// a path matches the library's spelling. An #EXTINF line describes the next
// entry only.
std::vector<M3uEntry> ParseM3u(const std::string& text, const std::string& folder);

// "#EXTM3U" and a line feed, then each entry with its #EXTINF line.
std::string FormatM3u(const std::vector<M3uEntry>& entries);

}  // namespace tunora_sim::detail

#endif

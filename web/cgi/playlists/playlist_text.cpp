#include "web/cgi/playlists/playlist_text.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "host/m3u_lines.h"
#include "host/plain_file.h"
#include "platform/music_library.h"

namespace tunora_web {
namespace {

// The text as the library gets it: each relative entry made absolute from
// the playlist's folder, since the copy the library reads lies elsewhere.
// locations gets every entry, in order.
std::string Absolute(const std::string& text, const std::string& folderPath,
                     std::vector<std::string>& locations) {
  size_t start = tunora_host::M3uTextStart(text);
  std::string out = text.substr(0, start);
  std::string line;
  bool lineFeed;
  while (tunora_host::NextM3uLine(text, start, line, lineFeed)) {
    size_t first, last;
    if (tunora_host::M3uEntrySpan(line, first, last)) {
      std::string entry = tunora_host::M3uAbsolute(line.substr(first, last - first + 1), folderPath);
      line = line.substr(0, first) + entry + line.substr(last + 1);
      locations.push_back(entry);
    }
    out += line;
    if (lineFeed) out += '\n';
  }
  return out;
}

bool Passes(const PlaylistEntries& entries, const std::vector<std::string>& locations, EntryCheck check) {
  if (check == EntryCheck::kWhole && entries.size() != locations.size()) return false;
  size_t next = 0;
  for (const auto& entry : entries) {
    std::string path =
        tunora_host::M3uFolded(std::string(entry->szPath, strnlen(entry->szPath, sizeof entry->szPath)));
    while (next < locations.size() && tunora_host::M3uFolded(locations[next]) != path) {
      if (check == EntryCheck::kWhole) return false;
      ++next;
    }
    if (next == locations.size()) return false;
    ++next;
  }
  return true;
}

}  // namespace

std::optional<PlaylistEntries> ParsePlaylistText(uid_t userId, const std::string& text,
                                                 const std::string& folderPath, bool resolve,
                                                 EntryCheck check) {
  std::vector<std::string> locations;
  std::string copy = Absolute(text, folderPath, locations);
  int fd = memfd_create("playlist", MFD_CLOEXEC);
  if (fd < 0) return std::nullopt;
  if (!tunora_host::WriteAll(fd, copy)) {
    close(fd);
    return std::nullopt;
  }
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  int count = 0;
  _PLAYLIST_REC* list = VANOPlaylistParseByPath(userId, path.c_str(), 0, &count, 0, 0, "*", resolve ? 1 : 0);
  close(fd);
  // The library answers no list for a playlist without entries, too.
  PlaylistEntries entries;
  for (const _PLAYLIST_REC* record = list; record != nullptr; record = record->pNext) {
    entries.push_back(std::make_unique<_PLAYLIST_REC>(*record));
    entries.back()->pNext = nullptr;
  }
  if (list != nullptr) VANOPlaylistRecFree(list);
  if (!Passes(entries, locations, check)) return std::nullopt;
  return entries;
}

}  // namespace tunora_web

#include "web/cgi/playlists/playlist_text.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "host/plain_file.h"
#include "platform/music_library.h"

namespace tunora_web {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kBlank[] = " \t\r";

// "scheme://...": an address, taken as written, not a file of the folder.
bool IsAddress(const std::string& entry) {
  size_t scheme = entry.find("://");
  return scheme != std::string::npos && scheme > 0 && entry.find('/') > scheme;
}

// A path with ".", ".." and repeated slashes folded, as a parser may tidy
// it; no link is looked at.
std::string Folded(const std::string& path) {
  if (IsAddress(path)) return path;
  std::vector<std::string> parts;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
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

// The text as the library gets it: each relative entry made absolute from
// the playlist's folder, since the copy the library reads lies elsewhere.
// locations gets every entry, in order.
std::string Absolute(const std::string& text, const std::string& folderPath,
                     std::vector<std::string>& locations) {
  std::string out;
  size_t start = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
  out.append(text, 0, start);
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    size_t first = line.find_first_not_of(kBlank);
    if (first != std::string::npos && line[first] != '#') {
      size_t last = line.find_last_not_of(kBlank);
      std::string entry = line.substr(first, last - first + 1);
      if (entry[0] != '/' && !IsAddress(entry)) {
        entry = folderPath + "/" + entry;
        line = line.substr(0, first) + entry + line.substr(last + 1);
      }
      locations.push_back(entry);
    }
    out += line;
    if (end < text.size()) out += '\n';
  }
  return out;
}

bool Passes(const PlaylistEntries& entries, const std::vector<std::string>& locations, EntryCheck check) {
  if (check == EntryCheck::kWhole && entries.size() != locations.size()) return false;
  size_t next = 0;
  for (const auto& entry : entries) {
    std::string path = Folded(std::string(entry->szPath, strnlen(entry->szPath, sizeof entry->szPath)));
    while (next < locations.size() && Folded(locations[next]) != path) {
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

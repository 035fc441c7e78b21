#include "web/cgi/state/kept_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "host/file_replacement.h"
#include "host/folder_entries.h"
#include "host/plain_file.h"
#include "web/cgi/state/state_folder.h"

namespace tunora_web {

int OpenKeptFolder(const char* name) {
  int state = StateFolder();
  if (state < 0) return -1;
  mkdirat(state, name, 0700);
  int fd = tunora_host::OpenFolder(state, name);
  if (fd < 0) return -1;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
      (status.st_mode & 077) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void TrimKeptFiles(int folderFd, size_t maxEntries, int64_t maxBytes) {
  std::vector<tunora_host::FolderEntry> entries;
  if (!tunora_host::ListFolder(folderFd, entries)) return;
  std::vector<std::tuple<struct timespec, off_t, std::string>> files;
  int64_t bytes = 0;
  for (const tunora_host::FolderEntry& entry : entries) {
    // A replacement under way is its writer's; a killed one's the next clears.
    if (tunora_host::IsTemporaryName(entry.name.c_str())) continue;
    struct stat status;
    if (fstatat(folderFd, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
      continue;
    files.emplace_back(status.st_mtim, status.st_size, entry.name);
    bytes += status.st_size;
  }
  if (files.size() <= maxEntries && bytes <= maxBytes) return;
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    const struct timespec &x = std::get<0>(a), &y = std::get<0>(b);
    return std::tie(x.tv_sec, x.tv_nsec) < std::tie(y.tv_sec, y.tv_nsec);
  });
  size_t count = files.size();
  for (const auto& [used, size, name] : files) {
    if (count <= maxEntries && bytes <= maxBytes) break;
    if (unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT) {
      --count;
      bytes -= size;
    }
  }
}

}  // namespace tunora_web

#include "host/folder_entries.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace tunora_host {

bool ListFolder(int folderFd, std::vector<FolderEntry>& entries) {
  entries.clear();
  int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    int error = errno;
    close(fd);
    errno = error;
    return false;
  }
  errno = 0;
  while (struct dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
      entries.push_back({entry->d_name, entry->d_type});
    errno = 0;
  }
  int error = errno;
  closedir(dir);
  errno = error;
  return error == 0;
}

}  // namespace tunora_host

#include "scanner/folder_picture.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

namespace tunora_scanner {

std::string FolderPicture(int folderFd, const std::vector<tunora_host::FolderEntry>& entries) {
  static const char* const kNames[] = {"cover.jpg", "folder.jpg", "front.png",
                                       "cover.png", "front.jpg",  "album.jpg"};
  for (const char* wanted : kNames) {
    for (const tunora_host::FolderEntry& entry : entries) {
      if (strcasecmp(entry.name.c_str(), wanted) != 0) continue;
      struct stat status;
      if (fstatat(folderFd, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(status.st_mode)) {
        return entry.name;
      }
    }
  }
  return "";
}

}  // namespace tunora_scanner

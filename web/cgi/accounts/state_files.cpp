#include "web/cgi/accounts/state_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunora_web {
namespace {

constexpr char kStateFolderVariable[] = "TUNORA_WEB_STATE_DIR";
constexpr char kDefaultStateFolder[] = "/tmp/tunora-web-state";

bool OnlyOurs(int fd, bool folder) {
  struct stat status;
  return fstat(fd, &status) == 0 && (folder ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode)) &&
         (folder || status.st_nlink == 1) && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

}  // namespace

std::string StateFolderPath() {
  const char* path = getenv(kStateFolderVariable);
  return path != nullptr && path[0] == '/' ? path : kDefaultStateFolder;
}

int OpenStateFolder() {
  std::string path = StateFolderPath();
  mkdir(path.c_str(), 0700);
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && !OnlyOurs(fd, true)) {
    close(fd);
    return -1;
  }
  return fd;
}

int OpenStateFile(int folderFd, const std::string& name, int flags) {
  if (folderFd < 0 || name.empty() || name.find('/') != std::string::npos) return -1;
  int fd = openat(folderFd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd >= 0 && !OnlyOurs(fd, false)) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace tunora_web

#include "scanner/music_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace tunora_scanner {

int OpenMusicFile(int folderFd, const char* name, struct stat& status) {
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = openat(folderFd, name, flags | O_NOATIME);
  // O_NOATIME is for the file's owner (or the superuser) only.
  if (fd < 0 && errno == EPERM) fd = openat(folderFd, name, flags);
  if (fd < 0) return -1;
  int error = fstat(fd, &status) != 0 ? errno : S_ISREG(status.st_mode) ? 0 : EINVAL;
  if (error != 0) {
    close(fd);
    errno = error;
    return -1;
  }
  int now = fcntl(fd, F_GETFL);
  if (now == -1 || fcntl(fd, F_SETFL, now & ~O_NONBLOCK) == -1) {
    error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace tunora_scanner

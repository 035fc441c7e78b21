#include "session/trusted_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunora {
namespace {

// In a sticky folder only the owner (or root) can rename or remove a file, so
// a file we trust now stays the same file while we use it by its path.
bool IsTrusted(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return false;  // a FIFO, device, folder...
  if (status.st_nlink != 1) return false;      // a hard link to a file elsewhere
  return status.st_uid == 0 || status.st_uid == geteuid();
}

}  // namespace

int OpenTrustedFile(const char* path, int flags, mode_t mode) {
  int fd = open(path, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat status;
  if (fstat(fd, &status) != 0 || !IsTrusted(status)) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;  // O_NONBLOCK stays: regular files ignore it
}

}  // namespace tunora

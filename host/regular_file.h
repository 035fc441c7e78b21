// Opening a file a host reads whole: a FIFO or a device at the path must
// neither hold the program up nor pass for a file.
#ifndef TUNORA_HOST_REGULAR_FILE_H
#define TUNORA_HOST_REGULAR_FILE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunora_host {

// What OpenRegularFile answers for a path that is not a regular file.
constexpr int kNotRegularFile = -2;

// A descriptor of the regular file at path, open for reading (blocking
// again once it is known to be a file); -1 with errno when it cannot be
// opened, kNotRegularFile for a folder, FIFO, device or socket. The open
// itself never waits, so a FIFO without a writer cannot block it.
inline int OpenRegularFile(const char* path) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status;
  if (fstat(fd, &status) != 0) {
    close(fd);
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    close(fd);
    return kNotRegularFile;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace tunora_host

#endif

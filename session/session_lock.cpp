#include "session/session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "session/session_constants.h"
#include "session/trusted_file.h"

namespace tunora {
namespace {
constexpr int kLockAttempts = 601;
constexpr useconds_t kLockPauseMicroseconds = 100000;
constexpr mode_t kLockFileMode = 0644;
}  // namespace

int BeginCriticalSection() {
  int fd = OpenTrustedFile(kSessionLockPath, O_RDWR | O_CREAT, kLockFileMode);
  if (fd < 0) return -2;
  // Polled rather than blocking, so that a stuck holder costs a request about
  // a minute and never hangs it.
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    usleep(kLockPauseMicroseconds);
  }
  close(fd);
  return -1;
}

}  // namespace tunora

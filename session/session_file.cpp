/*
 * Every function here reaches the session file through OpenTrustedFile, so a link, a special file
 * or another user's file at that path fails with EPERM before it is used.
 */
#include "session/session_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "session/session_constants.h"
#include "session/trusted_file.h"

namespace tunora {

namespace {
constexpr mode_t kSessionFileMode = 0600;
}  // namespace

SessionFileState CheckSessionFile() {
  int fd = OpenTrustedFile(kSessionFilePath, O_RDONLY, 0);
  if (fd >= 0) {
    close(fd);
    return SessionFileState::kTrusted;
  }
  // ENOENT comes from open itself; any other failure, even running out of descriptors, counts as
  // kUntrusted.
  return errno == ENOENT ? SessionFileState::kMissing : SessionFileState::kUntrusted;
}

bool PrepareSessionFile() {
  // Created private from the first moment: no window in which another user
  // could open it.
  int fd = OpenTrustedFile(kSessionFilePath, O_WRONLY | O_APPEND | O_CREAT, kSessionFileMode);
  if (fd < 0) return false;
  close(fd);
  return true;
}

int RestrictSessionFileMode() {
  int fd = OpenTrustedFile(kSessionFilePath, O_RDONLY, 0);
  if (fd < 0) return -1;
  int result = fchmod(fd, kSessionFileMode);
  // close may overwrite errno, so the value fchmod left is kept for the caller.
  int savedErrno = errno;
  close(fd);
  errno = savedErrno;
  return result;
}

int OpenSessionFileForReading() { return OpenTrustedFile(kSessionFilePath, O_RDONLY, 0); }

}  // namespace tunora

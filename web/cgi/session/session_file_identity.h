// What the session file is right now, as far as a check may trust it to be
// unchanged: the same file (device and inode), the same size, and the same
// modification and change times to the nanosecond. The library's logout
// renames a fresh file over the old one and a login appends, so every change
// it makes shows in one of them.
#ifndef TUNORA_WEB_SESSION_FILE_IDENTITY_H
#define TUNORA_WEB_SESSION_FILE_IDENTITY_H

#include <sys/types.h>
#include <time.h>

#include <optional>

namespace tunora_web {

struct SessionFileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const SessionFileIdentity& other) const;
  bool operator!=(const SessionFileIdentity& other) const { return !(*this == other); }
};

// The session file's identity, or nothing when it cannot be trusted: no
// file, not a plain file of this account (or root's) with one name, or
// changed so recently that a second change within the filesystem's
// timestamp granularity could leave every field as it is.
std::optional<SessionFileIdentity> SettledSessionFileIdentity();

}  // namespace tunora_web

#endif

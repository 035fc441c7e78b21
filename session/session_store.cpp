#include "session/session_store.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "platform/system_sdk.h"
#include "tunora_iphone.h"

namespace tunora {
namespace {

constexpr mode_t kSessionFileMode = 0600;
// Not 0644: flock works on a descriptor opened for reading, so a lock file
// that others may read is one that any local user can hold for good.
constexpr mode_t kLockFileMode = 0600;
constexpr int kLockAttempts = 601;
constexpr useconds_t kLockPauseMicroseconds = 100000;

// Opens path with flags (O_CREAT creates it with mode) without following a
// link, without blocking on a FIFO and without leaking into children, and
// keeps it only when it is ours: a regular file with a single link, owned
// by the effective user or root. In the sticky /tmp only its owner (or root)
// can rename or remove such a file, so it stays the same file while it is
// used by its path. Returns the descriptor, or -1 with errno set (EPERM for
// a file that is there but not ours).
int OpenOwnFile(const char* path, int flags, mode_t mode) {
  int fd = open(path, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat status;
  bool ours = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
              (status.st_uid == 0 || status.st_uid == geteuid());
  if (!ours) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;  // O_NONBLOCK stays: regular files ignore it
}

}  // namespace

int GetClientAddress(char* buffer) {
  // A variable that is set counts even when it is empty; the later ones are
  // then not consulted.
  if (const char* forwarded = getenv(SZ_FORWARDED_FOR_VARIABLE)) {
    // The first hop is the client.
    snprintf(buffer, kClientAddressSize, "%.*s", static_cast<int>(strcspn(forwarded, ",")), forwarded);
    return 0;
  }
  for (const char* name : {SZ_CLIENT_IP_VARIABLE, SZ_REMOTE_ADDR_VARIABLE}) {
    if (const char* value = getenv(name)) {
      snprintf(buffer, kClientAddressSize, "%s", value);
      return 0;
    }
  }
  return -1;
}

int BeginCriticalSection() {
  int fd = OpenOwnFile(kSessionLockPath, O_RDWR | O_CREAT, kLockFileMode);
  if (fd < 0) return -2;
  // One made by an earlier version may still be open to everyone: from now
  // on nobody else can open it. Root's file is left as root made it.
  struct stat status;
  if (fstat(fd, &status) == 0 && status.st_uid == geteuid() && (status.st_mode & 077) != 0)
    fchmod(fd, kLockFileMode);
  // Polled rather than blocking, so that a stuck holder costs a request about
  // a minute and never hangs it.
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    usleep(kLockPauseMicroseconds);
  }
  close(fd);
  return -1;
}

bool BreaksRecord(const char* text) { return strpbrk(text, ":\r\n") != nullptr; }

bool RecordFits(const char* address, const char* userName) {
  constexpr size_t kUptimeWidth = std::numeric_limits<long>::digits10 + 1;
  size_t length = strlen(address) + 1 + strlen(userName) + 1 + kSessionIdLength + 2 * (1 + kUptimeWidth) + 2;
  return length < kSessionRecordSize;
}

void FormatRecord(char* record, const char* address, const char* userName, const char* id, long uptime) {
  snprintf(record, kSessionRecordSize, "%s:%s:%s:%ld:%ld:%d", address, userName, id, uptime, uptime, 1);
}

// The check runs this on every line of the file: memchr finds the ends.
size_t SplitRecord(const char* line, size_t length, RecordPiece* pieces, size_t maxPieces) {
  const char* end = line + length;
  if (length > 0 && end[-1] == '\n') --end;
  const char* cursor = line;
  size_t found = 0;
  while (found < maxPieces) {
    while (cursor < end && *cursor == ':') ++cursor;
    if (cursor == end) break;
    const void* colon = memchr(cursor, ':', static_cast<size_t>(end - cursor));
    const char* pieceEnd = colon != nullptr ? static_cast<const char*>(colon) : end;
    pieces[found++] = RecordPiece{cursor, static_cast<size_t>(pieceEnd - cursor)};
    cursor = pieceEnd;
  }
  return found;
}

RecordLookup LookUpRecord(const char* sessionId, char* line, size_t size) {
  // No file, or one planted there: no record of ours can hold the id.
  int fd = OpenOwnFile(kSessionFilePath, O_RDONLY, 0);
  if (fd < 0) return RecordLookup::kMissing;
  close(fd);
  int found = VLIBCFileGetLine(kSessionFilePath, sessionId, line, static_cast<int>(size), 0);
  if (found > 0) return RecordLookup::kFound;
  if (found == 0 || VLIBCErrGet() == VLIBC_ERR_FILE_OPEN) return RecordLookup::kMissing;
  return RecordLookup::kFailed;
}

bool PrepareSessionFile() {
  // Created private from the first moment: no window in which another user
  // could open it.
  int fd = OpenOwnFile(kSessionFilePath, O_WRONLY | O_APPEND | O_CREAT, kSessionFileMode);
  if (fd < 0) return false;
  close(fd);
  return true;
}

int RestrictSessionFileMode() {
  int fd = OpenOwnFile(kSessionFilePath, O_RDONLY, 0);
  if (fd < 0) return -1;
  int result = fchmod(fd, kSessionFileMode);
  int savedErrno = errno;
  close(fd);
  errno = savedErrno;
  return result;
}

int OpenSessionFileForReading() { return OpenOwnFile(kSessionFilePath, O_RDONLY, 0); }

}  // namespace tunora

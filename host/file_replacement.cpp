#include "host/file_replacement.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "host/folder_entries.h"

namespace tunora_host {
namespace {

constexpr size_t kPrefixSize = sizeof kTemporaryPrefix - 1;
// Random names collide only by a planted file or a cleaner's race.
constexpr int kCreateTries = 16;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when name in folderFd is still the file open as fd.
bool NameHolds(int folderFd, const char* name, int fd) {
  struct stat named, open;
  return fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open) == 0 &&
         SameFile(named, open);
}

bool RandomName(std::string& name) {
  unsigned char bytes[8];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return false;
  name = kTemporaryPrefix;
  char hex[3];
  for (unsigned char byte : bytes) {
    snprintf(hex, sizeof hex, "%02x", byte);
    name += hex;
  }
  return true;
}

}  // namespace

bool IsTemporaryName(const char* name) { return strncmp(name, kTemporaryPrefix, kPrefixSize) == 0; }

void ClearLeftovers(int folderFd) {
  std::vector<FolderEntry> entries;
  if (!ListFolder(folderFd, entries)) return;
  for (const FolderEntry& entry : entries) {
    if (!IsTemporaryName(entry.name.c_str())) continue;
    const char* name = entry.name.c_str();
    int fd = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      // A link planted under such a name goes by its name alone.
      if (errno == ELOOP) unlinkat(folderFd, name, 0);
      continue;
    }
    struct stat status;
    if (fstat(fd, &status) == 0 && !S_ISREG(status.st_mode)) {
      if (!S_ISDIR(status.st_mode)) unlinkat(folderFd, name, 0);
    } else if (flock(fd, LOCK_EX | LOCK_NB) == 0 && NameHolds(folderFd, name, fd)) {
      // No writer holds it, and the name is still this file.
      unlinkat(folderFd, name, 0);
    }
    close(fd);
  }
}

FileReplacement::FileReplacement(int folderFd, std::string name, mode_t mode)
    : folderFd_(folderFd), name_(std::move(name)) {
  ClearLeftovers(folderFd_);
  for (int tries = 0; tries < kCreateTries; ++tries) {
    if (!RandomName(temporary_)) return;
    int fd = openat(folderFd_, temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return;
    // A cleaner that opened the file before this lock may have taken it
    // away: then the name no longer holds it, and another name is made.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && NameHolds(folderFd_, temporary_.c_str(), fd)) {
      fd_ = fd;
      return;
    }
    close(fd);
  }
  errno = EEXIST;
}

FileReplacement::~FileReplacement() {
  if (fd_ < 0) return;
  int error = errno;
  if (!committed_) unlinkat(folderFd_, temporary_.c_str(), 0);
  close(fd_);
  errno = error;
}

bool FileReplacement::Commit() {
  if (fd_ < 0 || committed_) {
    errno = EBADF;
    return false;
  }
  if (fsync(fd_) != 0 || renameat(folderFd_, temporary_.c_str(), folderFd_, name_.c_str()) != 0) return false;
  committed_ = true;
  // The rename itself lasts only once the folder is on disk too.
  fsync(folderFd_);
  return true;
}

}  // namespace tunora_host

#include "host/plain_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace tunora_host {

bool OwnerRule::Allows(uid_t owner) const {
  return anyone_ || owner == 0 || owner == geteuid() || (hasOther_ && owner == other_);
}

const char* DescribeFault(FileFault fault) {
  switch (fault) {
    case FileFault::kNone:
      return "no fault";
    case FileFault::kSystem:
      return "cannot be opened";
    case FileFault::kLink:
      return "a symbolic link";
    case FileFault::kNotPlain:
      return "not a regular file";
    case FileFault::kHardLinked:
      return "a file with more than one link";
    case FileFault::kWrongOwner:
      return "a file of another owner";
  }
  return "unknown fault";
}

PlainFile::PlainFile(PlainFile&& other) noexcept { *this = std::move(other); }

PlainFile& PlainFile::operator=(PlainFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    status_ = other.status_;
    fault_ = other.fault_;
    error_ = other.error_;
  }
  return *this;
}

PlainFile::~PlainFile() {
  if (fd_ >= 0) close(fd_);
}

int PlainFile::Release() { return std::exchange(fd_, -1); }

PlainFile OpenPlainFile(int folderFd, const char* name, int flags, const OwnerRule& rule, mode_t mode) {
  PlainFile file;
  bool truncate = (flags & O_TRUNC) != 0;
  int fd = openat(folderFd, name, (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) {
    file.error_ = errno;
    file.fault_ = file.error_ == ELOOP ? FileFault::kLink : FileFault::kSystem;
    return file;
  }
  struct stat status;
  FileFault fault = FileFault::kNone;
  if (fstat(fd, &status) != 0) {
    fault = FileFault::kSystem;
  } else if (!S_ISREG(status.st_mode)) {
    fault = FileFault::kNotPlain;
  } else if (status.st_nlink != 1) {
    fault = FileFault::kHardLinked;
  } else if (!rule.Allows(status.st_uid)) {
    fault = FileFault::kWrongOwner;
  } else if (truncate && ftruncate(fd, 0) != 0) {
    fault = FileFault::kSystem;
  }
  if (fault != FileFault::kNone) {
    file.error_ = fault == FileFault::kSystem ? errno : 0;
    file.fault_ = fault;
    close(fd);
    return file;
  }
  if (truncate) status.st_size = 0;
  file.fd_ = fd;
  file.status_ = status;
  file.fault_ = FileFault::kNone;
  return file;
}

int OpenFolder(int atFd, const char* name) {
  return openat(atFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool ReadAll(int fd, std::string& text, size_t limit) {
  text.clear();
  char chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (text.size() + static_cast<size_t>(got) > limit) {
      errno = EFBIG;
      return false;
    }
    text.append(chunk, static_cast<size_t>(got));
  }
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t wrote = write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    if (wrote == 0) {
      errno = EIO;
      return false;
    }
    bytes += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace tunora_host

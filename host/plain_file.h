// Files in folders that others can reach. A name in such a folder can be
// swapped at any moment for a link, a FIFO, a folder or a hard link to a
// file the host may read and others may not; so a file is opened once,
// without following a link and without waiting, checked on its descriptor
// (a regular file, one link, an owner the caller accepts), and every later
// read or write goes through that descriptor.
#ifndef TUNORA_HOST_PLAIN_FILE_H
#define TUNORA_HOST_PLAIN_FILE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace tunora_host {

// Whose files a host accepts.
class OwnerRule {
 public:
  // Files of the effective user or of root.
  static OwnerRule Own() { return OwnerRule(false, false, 0); }
  // Those, and files of uid as well.
  static OwnerRule OwnOr(uid_t uid) { return OwnerRule(false, true, uid); }
  // Any owner's: for a folder whose files are everyone's to write anyway.
  static OwnerRule Anyone() { return OwnerRule(true, false, 0); }

  bool Allows(uid_t owner) const;

 private:
  OwnerRule(bool anyone, bool hasOther, uid_t other) : anyone_(anyone), hasOther_(hasOther), other_(other) {}
  bool anyone_;
  bool hasOther_;
  uid_t other_;
};

// Why a file was not opened.
enum class FileFault {
  kNone,
  kSystem,      // the open or fstat failed: error() holds errno (ENOENT, EACCES, ...)
  kLink,        // a symbolic link stands at the name
  kNotPlain,    // a folder, FIFO, device or socket
  kHardLinked,  // a regular file with more than one name
  kWrongOwner,  // a regular file of an owner the rule refuses
};

// A few words for a log line: "a symbolic link", "not a regular file", ...
const char* DescribeFault(FileFault fault);

// An open, checked file; closed with the object.
class PlainFile {
 public:
  PlainFile() = default;
  PlainFile(PlainFile&& other) noexcept;
  PlainFile& operator=(PlainFile&& other) noexcept;
  PlainFile(const PlainFile&) = delete;
  PlainFile& operator=(const PlainFile&) = delete;
  ~PlainFile();

  explicit operator bool() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The file's status as it was checked.
  const struct stat& status() const { return status_; }
  FileFault fault() const { return fault_; }
  int error() const { return error_; }
  // The descriptor, no longer closed by this object.
  int Release();

 private:
  friend PlainFile OpenPlainFile(int, const char*, int, const OwnerRule&, mode_t);
  int fd_ = -1;
  struct stat status_ = {};
  FileFault fault_ = FileFault::kSystem;
  int error_ = 0;
};

// Opens name relative to the folder descriptor folderFd (AT_FDCWD for a
// path of the current folder) with flags: O_RDONLY, O_WRONLY or O_RDWR, and
// O_CREAT (with mode) or O_APPEND as wanted. The name's last part is never
// followed and the open never waits on a FIFO; O_NOFOLLOW, O_NONBLOCK,
// O_NOCTTY and O_CLOEXEC are added, and O_TRUNC is applied only once the
// file has passed its checks, so a refused file keeps its bytes. A file
// that fails a check is not opened (fault() says why).
PlainFile OpenPlainFile(int folderFd, const char* name, int flags, const OwnerRule& rule, mode_t mode = 0600);

// A folder by name, never a link put in its place: a read-only descriptor
// for openat and the like, or -1 with errno.
int OpenFolder(int atFd, const char* name);

// Reads from where fd stands to the end, however the reads are cut. False
// with errno EFBIG when the file holds more than limit bytes, or with the
// read's errno; text then holds what came before.
bool ReadAll(int fd, std::string& text, size_t limit);

// Writes size bytes whole, however the writes are cut. False with errno.
bool WriteAll(int fd, const void* data, size_t size);
inline bool WriteAll(int fd, const std::string& text) { return WriteAll(fd, text.data(), text.size()); }

}  // namespace tunora_host

#endif

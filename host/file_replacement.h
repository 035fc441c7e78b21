// A file replaced whole: the new version is written under a temporary name
// in the same folder and renamed over the old one, so a reader finds the
// old file or the new one, never part of one.
//
// The temporary file is made with O_CREAT | O_EXCL | O_NOFOLLOW on the
// folder's descriptor (nothing planted at its name is ever opened) and
// renamed by that descriptor. Its writer holds an exclusive flock on it as
// long as it lives, so a temporary file whose lock can be taken is what a
// killed writer left behind: each new replacement clears those of its folder.
#ifndef TUNORA_HOST_FILE_REPLACEMENT_H
#define TUNORA_HOST_FILE_REPLACEMENT_H

#include <sys/types.h>

#include <string>

namespace tunora_host {

// Temporary names start so; folder walks leave them out.
constexpr char kTemporaryPrefix[] = ".tunora-tmp-";

bool IsTemporaryName(const char* name);

// Removes the temporary files of folderFd that no live writer holds.
void ClearLeftovers(int folderFd);

class FileReplacement {
 public:
  // Clears the folder's leftovers, then makes the temporary file (mode less
  // the umask). Check ok(); errno says why not.
  FileReplacement(int folderFd, std::string name, mode_t mode = 0600);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Removes the temporary file unless committed; closes it.
  ~FileReplacement();

  bool ok() const { return fd_ >= 0; }
  // The new file, for writing; it stays open after Commit.
  int fd() const { return fd_; }
  const std::string& temporaryName() const { return temporary_; }

  // Flushes the file, renames it over name and flushes the folder. False
  // with errno; the temporary file then goes with the object.
  bool Commit();

 private:
  int folderFd_;
  std::string name_;
  std::string temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace tunora_host

#endif

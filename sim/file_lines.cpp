// The SDK's line-editing operations on real text files.
//
// An append is one write(2) to a descriptor in O_APPEND mode. A removal
// writes the kept lines to a fresh file in the same folder and renames it over
// the old one, so readers and crashes see either the old file or the new one.
// Writers lock the file they opened and check that it is still the file at the
// path: a removal may have renamed a new file over it while they waited, and
// their change must land in the file that stays.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/plain_file.h"
#include "platform/system_sdk.h"
#include "platform_call.h"
#include "tunora_sim/error_codes.h"

using tunora_sim::detail::BeginCall;
using tunora_sim::detail::Call;

namespace {

constexpr mode_t kFileMode = 0600;

// The key is the third ':'-separated piece of a line, empty pieces skipped.
bool LineHasKey(const std::string& line, const char* key) {
  size_t pos = 0;
  for (int piece = 1; pos < line.size(); ++piece) {
    pos = line.find_first_not_of(':', pos);
    if (pos == std::string::npos) return false;
    size_t end = line.find(':', pos);
    if (end == std::string::npos) end = line.size();
    if (piece == 3) return line.compare(pos, end - pos, key) == 0;
    pos = end;
  }
  return false;
}

// Opens a regular file without following a link at path, and without
// blocking on a FIFO planted there.
int OpenRegular(const char* path, int flags) {
  int fd = open(path, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kFileMode);
  if (fd < 0) return -1;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  fcntl(fd, F_SETFL, flags & O_APPEND);
  return fd;
}

// Opens and locks the file that is at path once the lock is held.
int OpenLocked(const char* path, int flags) {
  for (;;) {
    int fd = OpenRegular(path, flags);
    if (fd < 0) return -1;
    int locked;
    while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    struct stat held, current;
    if (locked == 0 && fstat(fd, &held) == 0 && lstat(path, &current) == 0 && held.st_dev == current.st_dev &&
        held.st_ino == current.st_ino)
      return fd;
    close(fd);
    if (locked != 0) return -1;
  }
}

// Wraps fd in a stream for reading; closes fd when that fails.
FILE* ReadStream(int fd) {
  if (fd < 0) return nullptr;
  FILE* stream = fdopen(fd, "r");
  if (stream == nullptr) close(fd);
  return stream;
}

// Reads every line of stream, without line feeds.
bool ReadLines(FILE* stream, std::vector<std::string>& lines) {
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t got;
  while ((got = getline(&buffer, &capacity, stream)) >= 0) {
    size_t length = static_cast<size_t>(got);
    if (length > 0 && buffer[length - 1] == '\n') --length;
    lines.emplace_back(buffer, length);
  }
  bool ok = !ferror(stream);
  free(buffer);
  return ok;
}

// Removes the fresh files that removers killed before their rename left
// beside path: they hold a copy of the lines (session ids). The caller holds
// the file's lock, which every remover holds while its fresh file exists, so
// any such file is a leftover. Only plain files of this user are touched.
void RemoveLeftovers(const std::string& folder, const std::string& base) {
  DIR* entries = opendir(folder.c_str());
  if (entries == nullptr) return;
  const std::string prefix = "." + base + ".";
  while (struct dirent* entry = readdir(entries)) {
    std::string name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat status;
    if (fstatat(dirfd(entries), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_uid == geteuid())
      unlinkat(dirfd(entries), entry->d_name, 0);
  }
  closedir(entries);
}

// Writes content to a fresh file beside path and renames it over path. The
// fresh file is the user's alone from its creation on (mkostemp: 0600).
bool ReplaceFile(const char* path, const std::string& content) {
  std::string folder = path;
  std::string base = path;
  folder = dirname(&folder[0]);
  base = basename(&base[0]);
  RemoveLeftovers(folder, base);
  std::string pattern = folder + "/." + base + ".XXXXXX";
  int fd = mkostemp(&pattern[0], O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fchmod(fd, kFileMode) == 0 && tunora_host::WriteAll(fd, content) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok && rename(pattern.c_str(), path) == 0) return true;
  unlink(pattern.c_str());
  return false;
}

bool HasLineBreak(const char* text) { return text != nullptr && strpbrk(text, "\r\n") != nullptr; }

}  // namespace

extern "C" {

// Appends line as the new last line, creating the file when missing. The key
// and flags are not used by an append.
int VLIBCFileAddLine(const char* path, const char* key, const char* line, int flags) {
  if (auto fault = BeginCall(Call("VLIBCFileAddLine").Text(path).Text(key).Text(line).Number(flags)))
    return *fault;
  if (path == nullptr || line == nullptr || HasLineBreak(line)) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return -1;
  }
  int fd = OpenLocked(path, O_RDWR | O_APPEND | O_CREAT);
  if (fd < 0) {
    SIM_ERROR(tunora_sim::kErrFileOpen);
    return -1;
  }
  // Under the lock the file's end is ours: a last line left without its line
  // feed gets one, so the new line never runs on from it, and a short write
  // is cut off again, so no partial line stays behind.
  struct stat status;
  char last = '\n';
  bool ok = fstat(fd, &status) == 0 && (status.st_size == 0 || pread(fd, &last, 1, status.st_size - 1) == 1);
  std::string text = (last == '\n' ? "" : "\n") + std::string(line) + '\n';
  if (ok && write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    ok = false;
    if (ftruncate(fd, status.st_size) != 0) SIM_ERROR(tunora_sim::kErrFileWrite);
  }
  close(fd);
  if (!ok) {
    SIM_ERROR(tunora_sim::kErrFileWrite);
    return -1;
  }
  return 0;
}

// 1: the first line carrying key is in buffer, without its line feed, cut to
// size - 1 characters and terminated. 0: no such line. -1: error.
int VLIBCFileGetLine(const char* path, const char* key, char* buffer, int size, int flags) {
  if (auto fault = BeginCall(Call("VLIBCFileGetLine").Text(path).Text(key).Number(size).Number(flags)))
    return *fault;
  if (path == nullptr || key == nullptr || buffer == nullptr || size <= 0) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return -1;
  }
  FILE* stream = ReadStream(OpenRegular(path, O_RDONLY));
  if (stream == nullptr) {
    SIM_ERROR(tunora_sim::kErrFileOpen);
    return -1;
  }
  std::vector<std::string> lines;
  bool ok = ReadLines(stream, lines);
  fclose(stream);
  if (!ok) {
    SIM_ERROR(tunora_sim::kErrFileWrite);
    return -1;
  }
  for (const std::string& text : lines) {
    if (!LineHasKey(text, key)) continue;
    snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
    return 1;
  }
  return 0;
}

// Removes every line carrying key. With a line given, that line takes the
// place of the first one removed, or is appended when none carried the key.
// Returns the number of lines removed, or -1.
int VLIBCFileSetLine(const char* path, const char* key, const char* line, int flags) {
  if (auto fault = BeginCall(Call("VLIBCFileSetLine").Text(path).Text(key).Text(line).Number(flags)))
    return *fault;
  if (path == nullptr || key == nullptr || HasLineBreak(line)) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return -1;
  }
  FILE* stream = ReadStream(OpenLocked(path, O_RDONLY));
  if (stream == nullptr) {
    SIM_ERROR(tunora_sim::kErrFileOpen);
    return -1;
  }
  std::vector<std::string> lines;
  int removed = 0;
  std::string content;
  bool ok = ReadLines(stream, lines);
  for (const std::string& text : lines) {
    if (!LineHasKey(text, key)) {
      content += text + '\n';
    } else if (removed++ == 0 && line != nullptr) {
      content += std::string(line) + '\n';
    }
  }
  if (removed == 0 && line != nullptr) content += std::string(line) + '\n';
  // The lock is held (stream open) until the new file is in place.
  if (ok && (removed > 0 || line != nullptr)) ok = ReplaceFile(path, content);
  fclose(stream);
  if (!ok) {
    SIM_ERROR(tunora_sim::kErrFileWrite);
    return -1;
  }
  return removed;
}

}  // extern "C"

#include "files.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "host/plain_file.h"

namespace tunora_sim::detail {

// The scan starts at 1 to skip a leading slash: "/a/b" creates "/a", then "/a/b".
void MakeFolders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
      throw std::runtime_error("cannot create folder " + part + ": " + strerror(errno));
  }
}

bool ReadWholeFile(const std::string& path, std::string& content, size_t limit) {
  content.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status;
  bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            static_cast<size_t>(status.st_size) <= limit && tunora_host::ReadAll(fd, content, limit);
  close(fd);
  return ok;
}

bool WriteWholeFile(const std::string& path, const std::string& content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = tunora_host::WriteAll(fd, content);
  return close(fd) == 0 && ok;
}

}  // namespace tunora_sim::detail

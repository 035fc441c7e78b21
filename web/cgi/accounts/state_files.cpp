#include "web/cgi/accounts/state_files.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "host/plain_file.h"

namespace tunora_web {

int OpenStateFile(int folderFd, const std::string& name, int flags) {
  if (folderFd < 0 || name.empty() || name.find('/') != std::string::npos) {
    errno = EPERM;
    return -1;
  }
  tunora_host::PlainFile file =
      tunora_host::OpenPlainFile(folderFd, name.c_str(), flags, tunora_host::OwnerRule::Own());
  if (!file) {
    errno = file.fault() == tunora_host::FileFault::kSystem ? file.error() : EPERM;
    return -1;
  }
  // The stores' files are the account's alone: not root's, not open to others.
  if (file.status().st_uid != geteuid() || (file.status().st_mode & 077) != 0) {
    errno = EPERM;
    return -1;
  }
  int fd = file.Release();
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace tunora_web

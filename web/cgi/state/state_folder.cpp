#include "web/cgi/state/state_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "web/cgi/frame/log.h"

namespace tunora_web {
namespace {

std::mutex g_mutex;
bool g_pathRead = false;
std::string g_path;
int g_fd = -1;
bool g_refusalLogged = false;

std::string ErrorText(int error) {
  char buffer[128];
  return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace

int OpenStateFolder(const std::string& path, std::string& why) {
  if (path.empty() || path[0] != '/') {
    why = "not an absolute path";
    return -1;
  }
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    why = errno == ENOTDIR || errno == ELOOP ? "not a folder (a link or a file)" : ErrorText(errno);
    return -1;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    why = ErrorText(errno);
  } else if (!S_ISDIR(status.st_mode)) {
    why = "not a folder";
  } else if (status.st_uid != geteuid()) {
    why = "owned by uid " + std::to_string(status.st_uid) + ", not by this account (uid " +
          std::to_string(geteuid()) + ")";
  } else if ((status.st_mode & 07777) != 0700) {
    char mode[8];
    snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    why = std::string("of mode ") + mode + ", not 0700";
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

int StateFolder() {
  std::lock_guard<std::mutex> hold(g_mutex);
  if (!g_pathRead) {
    const char* setting = getenv(kStateFolderVariable);
    g_path = setting != nullptr && *setting != '\0' ? setting : kDefaultStateFolder;
    g_pathRead = true;
  }
  if (g_fd >= 0) return g_fd;
  std::string why;
  g_fd = OpenStateFolder(g_path, why);
  if (g_fd < 0 && !g_refusalLogged) {
    TUNORA_WEB_LOG("the state folder %s cannot be used: %s; it must be a folder of this account of mode 0700",
                   g_path.c_str(), why.c_str());
    g_refusalLogged = true;
  }
  return g_fd;
}

std::string StateFolderPath() {
  StateFolder();
  std::lock_guard<std::mutex> hold(g_mutex);
  return g_path;
}

}  // namespace tunora_web

#include "web/cgi/covers/scale_turn.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "web/cgi/frame/log.h"
#include "web/cgi/state/log_interval.h"
#include "web/cgi/state/state_folder.h"

namespace tunora_web {
namespace {

constexpr char kScaleLockFile[] = "cover-scale.lock";
// A waiting scale looks again this often: a cover's wait is not worth a
// timer of its own, and a poll of the lock costs nothing.
constexpr std::chrono::milliseconds kPollEvery{10};

LogInterval g_logInterval{"cover-scale.logged", std::chrono::minutes(1)};

void Log(const std::string& what) {
  if (!g_logInterval.Due()) return;
  TUNORA_WEB_LOG("the cover scale lock %s/%s %s: pictures go unscaled (logged once a minute)",
                 StateFolderPath().c_str(), kScaleLockFile, what.c_str());
}

std::string ErrorText(int error) {
  char buffer[128];
  return strerror_r(error, buffer, sizeof buffer);
}

// The lock file, or -1: never through a link, never a file of another kind
// or owner.
int OpenScaleLock() {
  int folder = StateFolder();
  if (folder < 0) {
    Log("has no state folder");
    return -1;
  }
  int fd = openat(folder, kScaleLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    Log("cannot be opened: " + ErrorText(errno));
    return -1;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
      status.st_uid != geteuid()) {
    close(fd);
    Log("is not a plain file of this account");
    return -1;
  }
  return fd;
}

}  // namespace

bool ScaleTurn::Take(std::chrono::milliseconds patience) {
  if (fd_ >= 0) return true;
  int fd = OpenScaleLock();
  if (fd < 0) return false;
  auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      std::string why = ErrorText(errno);
      close(fd);
      Log("cannot be locked: " + why);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      Log("stayed taken through the wait");
      return false;
    }
    std::this_thread::sleep_for(kPollEvery);
  }
}

void ScaleTurn::Leave() {
  if (fd_ < 0) return;
  close(fd_);  // the flock goes with the descriptor
  fd_ = -1;
}

}  // namespace tunora_web

#include "web/cgi/covers/scale_turn.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "host/plain_file.h"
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
  TUNORA_WEB_LOG("the cover scale lock %s/%s: %s; pictures go unscaled (logged once a minute)",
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
    Log("no state folder");
    return -1;
  }
  tunora_host::PlainFile file =
      tunora_host::OpenPlainFile(folder, kScaleLockFile, O_RDWR | O_CREAT, tunora_host::OwnerRule::Own());
  if (!file) {
    std::string why = tunora_host::DescribeFault(file.fault());
    if (file.fault() == tunora_host::FileFault::kSystem) why += ": " + ErrorText(file.error());
    Log(why);
    return -1;
  }
  return file.Release();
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
      Log("no lock taken: " + why);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      Log("taken by another scale all through the wait");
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

#include "web/cgi/songs/transcode_slots.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "web/cgi/accounts/random_text.h"
#include "web/cgi/accounts/state_files.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/state/state_folder.h"

namespace tunora_web {
namespace {

constexpr int kWaitSteps = 20;
constexpr long kStepNanoseconds = 100 * 1000 * 1000;
// A name's first bytes name its lock files: a file name has room for so many in hex.
constexpr size_t kNameBytesInLockName = 100;

// A free one of the lock files prefix0 .. prefix(count-1), locked, or -1
// when all are taken.
int TakeFreeLock(int folder, const std::string& prefix, int count) {
  for (int slot = 0; slot < count; ++slot) {
    std::string name = prefix + std::to_string(slot);
    int fd = OpenStateFile(folder, name, O_RDWR | O_CREAT);
    if (fd < 0) {
      TUNORA_WEB_LOG("the lock file %s cannot be used (a link, another account's, or open to others)",
                     name.c_str());
      continue;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    close(fd);
  }
  return -1;
}

}  // namespace

int TranscodeSlotCount() {
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  int slots = cpus < 1 ? 1 : cpus > 256 ? 256 : static_cast<int>(cpus);
  const char* setting = getenv(kPoolWorkersVariable);
  int workers = setting != nullptr ? atoi(setting) : 0;
  if (workers > 1 && workers - 1 < slots) slots = workers - 1;
  return slots;
}

TranscodeSlot::TranscodeSlot(const std::string& user) {
  int folder = StateFolder();
  if (folder < 0)
    throw HttpError(ErrorKind::kBusy, "Songs cannot be re-encoded just now.", {"Retry-After: 10"});
  userFd_ = TakeFreeLock(folder, "transcode-user-" + Hex(user.substr(0, kNameBytesInLockName)) + "-",
                         kTranscodesPerUser);
  if (userFd_ < 0)
    throw HttpError(
        ErrorKind::kBusy,
        "Two of your songs are being re-encoded already; play this one as it is or try again soon.",
        {"Retry-After: 5"});
  for (int step = 0; step <= kWaitSteps; ++step) {
    fd_ = TakeFreeLock(folder, "transcode-slot-", TranscodeSlotCount());
    if (fd_ >= 0) return;
    struct timespec pause = {0, kStepNanoseconds};
    nanosleep(&pause, nullptr);
  }
  close(userFd_);
  throw HttpError(ErrorKind::kBusy,
                  "Every slot for re-encoding songs is taken; play the song as it is or try again soon.",
                  {"Retry-After: 5"});
}

TranscodeSlot::~TranscodeSlot() {
  if (fd_ >= 0) close(fd_);
  if (userFd_ >= 0) close(userFd_);
}

}  // namespace tunora_web

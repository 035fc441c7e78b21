#include "web/cgi/songs/transcode_slots.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "web/cgi/accounts/state_files.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/state/state_folder.h"

namespace tunora_web {
namespace {

constexpr int kWaitSteps = 20;
constexpr long kStepNanoseconds = 100 * 1000 * 1000;

// A free slot's descriptor, locked, or -1 when all are taken.
int TakeFreeSlot(int folder, int slots) {
  for (int slot = 0; slot < slots; ++slot) {
    int fd = OpenStateFile(folder, "transcode-slot-" + std::to_string(slot), O_RDWR | O_CREAT);
    if (fd < 0) {
      TUNORA_WEB_LOG("the transcode slot %d cannot be used (a link, another account's, or open to others)",
                     slot);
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
  return cpus < 1 ? 1 : cpus > 256 ? 256 : static_cast<int>(cpus);
}

TranscodeSlot::TranscodeSlot() {
  int folder = StateFolder();
  if (folder < 0) throw HttpError(503, "Songs cannot be re-encoded just now.", {"Retry-After: 10"});
  for (int step = 0; step <= kWaitSteps; ++step) {
    fd_ = TakeFreeSlot(folder, TranscodeSlotCount());
    if (fd_ >= 0) return;
    struct timespec pause = {0, kStepNanoseconds};
    nanosleep(&pause, nullptr);
  }
  throw HttpError(503, "Every slot for re-encoding songs is taken; play the song as it is or try again soon.",
                  {"Retry-After: 5"});
}

TranscodeSlot::~TranscodeSlot() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace tunora_web

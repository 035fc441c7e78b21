#include "web/cgi/state/log_interval.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/plain_file.h"
#include "web/cgi/state/state_folder.h"

namespace tunora_web {

bool LogInterval::Due() {
  std::lock_guard<std::mutex> hold(mutex_);
  time_t now = time(nullptr);
  if (notBefore_ != 0 && now < notBefore_) return false;
  bool due = DueBy(now);
  if (due) notBefore_ = now + every_.count();
  return due;
}

// Whether the stamp says nobody logged within the interval; touches it when
// so. Another program deciding at this very moment holds the stamp's lock,
// and then this one stays silent.
bool LogInterval::DueBy(time_t now) {
  int folder = StateFolder();
  if (folder < 0) return true;
  tunora_host::PlainFile stamp =
      tunora_host::OpenPlainFile(folder, stampName_, O_RDWR | O_CREAT, tunora_host::OwnerRule::Own());
  // Without a stamp to go by, this process's own memory bounds the lines.
  if (!stamp) return true;
  // Its time as it is under the lock: another program may have logged since it was opened.
  struct stat status;
  if (flock(stamp.fd(), LOCK_EX | LOCK_NB) != 0 || fstat(stamp.fd(), &status) != 0) return false;
  time_t last = status.st_mtime;
  // A stamp from the future (a clock set back) counts as old; the size
  // tells a stamp that was written from one just created.
  bool recent = status.st_size > 0 && last <= now && now - last < every_.count();
  if (recent) {
    notBefore_ = last + every_.count();
    return false;
  }
  // A stamp that cannot be written leaves this process's memory as the bound.
  if (pwrite(stamp.fd(), "1", 1, 0) == 1) futimens(stamp.fd(), nullptr);
  return true;
}

}  // namespace tunora_web

#include "web/cgi/state/log_interval.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
  int fd = openat(folder, stampName_, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return true;
  struct stat status;
  bool due = true;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
    due = true;  // nothing to go by: this process's own memory bounds it
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    due = false;
  } else {
    time_t last = status.st_mtime;
    // A stamp from the future (a clock set back) counts as old.
    bool recent = status.st_size > 0 && last <= now && now - last < every_.count();
    if (recent) {
      notBefore_ = last + every_.count();
      due = false;
    } else if (pwrite(fd, "1", 1, 0) != 1 || futimens(fd, nullptr) != 0) {
      // The size tells a stamp that was written from one just created. One
      // that cannot be written leaves this process's own memory as the bound.
      due = true;
    }
  }
  close(fd);
  return due;
}

}  // namespace tunora_web

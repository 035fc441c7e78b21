#include "scanner/folder_watch.h"

#include <errno.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tunora_scanner {

FolderWatch::FolderWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatch::~FolderWatch() {
  if (fd_ >= 0) close(fd_);
}

bool FolderWatch::Add(int folderFd) {
  if (fd_ < 0 || full_) return false;
  // By the descriptor the walk checked, never by a path that may have changed.
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", folderFd);
  // Reads are not watched, so the scan's own reading wakes nothing.
  const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
  if (inotify_add_watch(fd_, path, mask) >= 0) return true;
  if (errno == ENOSPC) full_ = true;
  return false;
}

bool FolderWatch::Drain() {
  if (fd_ < 0) return false;
  bool changed = false;
  alignas(struct inotify_event) char buffer[16384];
  for (;;) {
    ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return changed;
    for (char* at = buffer; at < buffer + got;) {
      auto* event = reinterpret_cast<struct inotify_event*>(at);
      // A watch the kernel dropped (its folder went) is no change of its own.
      if ((event->mask & IN_IGNORED) == 0) changed = true;
      at += sizeof(struct inotify_event) + event->len;
    }
  }
}

}  // namespace tunora_scanner

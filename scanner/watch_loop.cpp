#include "scanner/watch_loop.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "scanner/folder_watch.h"
#include "scanner/scan_status.h"

namespace tunora_scanner {
namespace {

using Clock = std::chrono::steady_clock;

bool Stopped(const ScanOptions& options) { return options.stop != nullptr && options.stop->load(); }

int64_t MsSince(Clock::time_point then) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count();
}

class Loop {
 public:
  Loop(int musicFd, SongStore& store, const ScanOptions& options, const WatchOptions& watch)
      : musicFd_(musicFd), store_(store), options_(options), watch_(watch) {
    if (watch_.statusFd >= 0) status_.emplace(watch_.statusFd);
    if (watch_.watch && watch_.inotify) {
      options_.onFolder = [this, &options](int fd, const std::string& path) {
        if (!folders_.Add(fd) && folders_.full() && !toldFull_) {
          toldFull_ = true;
          Log("the kernel's inotify watch limit is reached: later changes are seen by the periodic rescan");
        }
        if (options.onFolder) options.onFolder(fd, path);
      };
    }
  }

  void Run() {
    Once(options_.full, true);
    if (!watch_.watch) return;
    bool pending = false;
    auto lastChange = Clock::now();
    while (!Stopped(options_)) {
      struct pollfd wait = {folders_.fd(), POLLIN, 0};
      if (poll(&wait, folders_.fd() >= 0 ? 1 : 0, 200) < 0 && errno != EINTR) Log(strerror(errno));
      if (folders_.Drain()) {
        pending = true;
        lastChange = Clock::now();
      }
      if (Stopped(options_)) break;
      if (Requested()) {
        Retried(true);
      } else if (pending && MsSince(lastChange) >= watch_.settleMs) {
        pending = false;
        Retried(true);
      } else if (MsSince(lastScan_) >= watch_.intervalMs) {
        Retried(false);
      }
    }
  }

 private:
  void Log(const std::string& line) {
    if (options_.log) options_.log(line);
  }

  // A scan-request file in the status folder, removed as it is taken.
  bool Requested() {
    if (watch_.statusFd < 0) return false;
    struct stat status;
    if (fstatat(watch_.statusFd, kRequestFile, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (unlinkat(watch_.statusFd, kRequestFile, 0) != 0)
      Log(std::string(kRequestFile) + ": " + strerror(errno));
    return true;
  }

  void Retried(bool announced) {
    try {
      Once(false, announced);
    } catch (const std::exception& error) {
      Log(std::string("scan failed, tried again later: ") + error.what());
      lastScan_ = Clock::now();
    }
  }

  // announced: the front end sees the scan running (a periodic rescan
  // that finds nothing leaves the status file alone).
  void Once(bool full, bool announced) {
    if (announced && status_) WriteStatus(status_->Scanning(count_));
    ScanOptions options = options_;
    options.full = full;
    // The front end shows a long scan's count as it grows.
    auto shown = Clock::now();
    if (announced && status_) {
      options.onProgress = [this, &shown](uint32_t files) {
        if (MsSince(shown) < watch_.progressMs) return;
        shown = Clock::now();
        WriteStatus(status_->Scanning(files));
      };
    }
    ScanSummary summary = Scan(musicFd_, store_, options);
    lastScan_ = Clock::now();
    count_ = summary.files;
    bool changed = summary.added + summary.updated + summary.removed > 0;
    if ((announced || changed) && status_) WriteStatus(status_->Scanned(count_));
    if (watch_.onScan) watch_.onScan(summary, changed);
  }

  void WriteStatus(bool written) {
    if (!written) Log(std::string(kStatusFile) + " not written: " + strerror(errno));
  }

  int musicFd_;
  SongStore& store_;
  ScanOptions options_;
  const WatchOptions& watch_;
  FolderWatch folders_;
  bool toldFull_ = false;
  std::optional<ScanStatus> status_;
  uint32_t count_ = 0;
  Clock::time_point lastScan_ = Clock::now();
};

}  // namespace

void RunScans(int musicFd, SongStore& store, const ScanOptions& options, const WatchOptions& watch) {
  Loop(musicFd, store, options, watch).Run();
}

}  // namespace tunora_scanner

// A fault that every request meets (a file planted where a store goes, say)
// is logged once per interval, not by every request: one line a minute
// tells an administrator as much as thousands, and costs no disk.
//
// The programs are short-lived processes, so the time of the last line is
// kept as the modification time of a small file in the state folder, which
// every program of the appliance shares; a long-lived process also keeps it
// in memory and then touches no file until the interval has passed. Without
// a usable state folder, each process logs once per interval on its own.
#ifndef TUNORA_WEB_LOG_INTERVAL_H
#define TUNORA_WEB_LOG_INTERVAL_H

#include <time.h>

#include <chrono>
#include <mutex>

namespace tunora_web {

class LogInterval {
 public:
  // stampName: the file's name in the state folder.
  LogInterval(const char* stampName, std::chrono::seconds every) : stampName_(stampName), every_(every) {}
  LogInterval(const LogInterval&) = delete;
  LogInterval& operator=(const LogInterval&) = delete;

  // True for the one caller that should log now: none other has within the
  // interval. Safe from any thread once StateFolder() has been called from
  // the main one.
  bool Due();

 private:
  bool DueBy(time_t now);

  const char* stampName_;
  std::chrono::seconds every_;
  std::mutex mutex_;
  time_t notBefore_ = 0;  // 0: nothing known yet
};

}  // namespace tunora_web

#endif

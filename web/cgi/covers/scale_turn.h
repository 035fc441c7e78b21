// One picture scaled at a time on the whole appliance. Decoding a large
// picture takes a second or more of the CPU and a hundred megabytes or more
// of memory: sixteen at once took 3.9 GB. So a scale first takes its turn,
// an exclusive flock on cover-scale.lock in the programs' state folder; the
// others wait a bounded time (kScaleTurnPatience) and then go without. A
// killed holder's flock ends with its process.
#ifndef TUNORA_WEB_SCALE_TURN_H
#define TUNORA_WEB_SCALE_TURN_H

#include <chrono>

namespace tunora_web {

// Longer than a burst of ordinary covers takes (a list's worth, one after
// the other), short enough that the phone still gets its answer soon.
constexpr std::chrono::milliseconds kScaleTurnPatience{3000};

class ScaleTurn {
 public:
  ScaleTurn() = default;
  ~ScaleTurn() { Leave(); }
  ScaleTurn(const ScaleTurn&) = delete;
  ScaleTurn& operator=(const ScaleTurn&) = delete;

  // Waits for the turn at most patience. False when it did not come, or
  // when there is no lock file to take it on (logged once a minute).
  bool Take(std::chrono::milliseconds patience = kScaleTurnPatience);
  void Leave();

 private:
  int fd_ = -1;
};

}  // namespace tunora_web

#endif

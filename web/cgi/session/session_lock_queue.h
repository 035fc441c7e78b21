// The turnstile in front of the library's session lock.
//
// The library takes its lock with non-blocking attempts and a 100 ms sleep
// after each failed one. Under load a program that loses an attempt sleeps
// although the lock is free again within a millisecond, and a third of the
// requests paid 100 ms or more. Our programs therefore queue first in the
// kernel, with a blocking flock on a file of their own in the state folder
// (state/state_folder.h), and hold it only around the library call that takes the lock: the
// library's first attempt then finds its lock free. The library's poll stays
// the bound for every host that does not queue here, and our fallback when
// the turnstile cannot be had. A killed holder's flock ends with its process.
#ifndef TUNORA_WEB_SESSION_LOCK_QUEUE_H
#define TUNORA_WEB_SESSION_LOCK_QUEUE_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tunora_web {

// How long a program waits in the queue before it goes on to the library's
// own poll: far above any queue of well-behaved programs.
constexpr std::chrono::milliseconds kSessionLockQueuePatience{3000};

class SessionLockQueue {
 public:
  // Enters at once, waiting at most `patience`.
  explicit SessionLockQueue(std::chrono::milliseconds patience = kSessionLockQueuePatience);
  // Does not enter yet (see Enter).
  struct Later {};
  explicit SessionLockQueue(Later) {}
  ~SessionLockQueue() { Leave(); }
  SessionLockQueue(const SessionLockQueue&) = delete;
  SessionLockQueue& operator=(const SessionLockQueue&) = delete;

  // Waits in the queue until through, `patience` has passed or `giveUp`
  // turns true (checked every few milliseconds). False when not through; the
  // reason is logged unless the caller gave up. A process that is through
  // already is through at once: the flock is the process's, and a second
  // wait of its own would queue behind itself.
  bool Enter(std::chrono::milliseconds patience, const std::atomic<bool>* giveUp = nullptr);
  void Leave();
  bool held() const { return fd_ >= 0 || nested_; }

 private:
  int fd_ = -1;
  bool nested_ = false;
};

// The login's turnstile. The library's login sleeps a second between its id
// lookup and taking the lock, all inside one call: a thread of ours queues
// so as to get through shortly before that pause ends, and the login meets
// its lock free instead of polling against the queue of checks (which made
// logins under load take seconds).
class LoginLockQueue {
 public:
  LoginLockQueue();
  ~LoginLockQueue() { Leave(); }
  // Called when the login call has returned: the thread stops queueing,
  // and what it got through stays held (the new session's check goes
  // through on it) until Leave.
  void Settle();
  void Leave();
  LoginLockQueue(const LoginLockQueue&) = delete;
  LoginLockQueue& operator=(const LoginLockQueue&) = delete;

 private:
  void Queue(std::chrono::steady_clock::time_point start);

  SessionLockQueue turnstile_{SessionLockQueue::Later{}};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> done_{false};
  std::thread queue_;
};

}  // namespace tunora_web

#endif

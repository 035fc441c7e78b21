#include "web/cgi/session/session_lock_queue.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "host/plain_file.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/frame/request_state.h"
#include "web/cgi/state/log_interval.h"
#include "web/cgi/state/state_folder.h"

// glibc defines the field but not the usual name for it.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace tunora_web {
namespace {

// In the front end's state folder, which no other account can enter.
constexpr char kSessionLockQueueFile[] = "session-lock-queue";

// A waiting flock is woken this often to look at the clock and at giveUp.
constexpr long kTickNanoseconds = 20 * 1000 * 1000;

// The login's pause between its id lookup and taking the lock; how long
// before its end the login first queues; and the least it comes back before
// that end when it got through too early.
constexpr std::chrono::milliseconds kLoginPause{1000};
constexpr std::chrono::milliseconds kLoginFirstLead{400};
constexpr std::chrono::milliseconds kLoginMargin{5};

// What keeps one program out of the queue keeps every one out: a line a
// minute, not one a request.
LogInterval g_logInterval{"session-lock-queue.logged", std::chrono::minutes(1)};

// The login logs from a second thread while the library sets variables:
// no getenv, no strerror (the log call uses neither).
void Log(const char* what, const char* detail) {
  if (!g_logInterval.Due()) return;
  TUNORA_WEB_LOG(
      "session lock queue %s/%s: %s%s%s; the library's own lock poll follows (logged once a minute)",
      StateFolderPath().c_str(), kSessionLockQueueFile, what, detail[0] != '\0' ? ": " : "", detail);
}

std::string ErrorText(int error) {
  char buffer[128];
  return strerror_r(error, buffer, sizeof buffer);
}

void Wake(int) {}

// Whether a SessionLockQueue of this process is through now.
std::atomic<bool> g_through{false};
// A request that ended with the queue's object still alive cannot have left
// the next one "through".
const ForgottenEachRequest kForgetThrough([] { g_through = false; });

// The file of ours, or -1: never through a link, never a file someone else
// planted (another owner, another kind, more than one name).
int OpenSessionLockQueue() {
  int folder = StateFolder();
  if (folder < 0) {
    Log("has no state folder", "");
    return -1;
  }
  tunora_host::PlainFile file = tunora_host::OpenPlainFile(folder, kSessionLockQueueFile, O_RDWR | O_CREAT,
                                                           tunora_host::OwnerRule::Own());
  if (!file) {
    std::string why = file.fault() == tunora_host::FileFault::kSystem ? ErrorText(file.error()) : "";
    Log(tunora_host::DescribeFault(file.fault()), why.c_str());
    return -1;
  }
  return file.Release();
}

// Interrupts the calling thread's blocking calls every tick while it lives:
// a flock has no timeout of its own. The signal goes to this thread only,
// so the library's sleep in another thread is left alone.
class Ticker {
 public:
  Ticker() {
    struct sigaction action {};
    action.sa_handler = Wake;  // no SA_RESTART: a waiting flock returns EINTR
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGALRM, &action, nullptr) != 0) return;
    sigemptyset(&alarm_);
    sigaddset(&alarm_, SIGALRM);
    struct sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event.sigev_notify_thread_id = gettid();
    if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
    struct itimerspec every {};
    every.it_value.tv_nsec = kTickNanoseconds;
    every.it_interval.tv_nsec = kTickNanoseconds;
    if (timer_settime(timer_, 0, &every, nullptr) != 0) {
      timer_delete(timer_);
      return;
    }
    pthread_sigmask(SIG_UNBLOCK, &alarm_, nullptr);
    running_ = true;
  }
  ~Ticker() {
    if (!running_) return;
    timer_delete(timer_);
    // A tick still pending stays pending: it must not cut short a read of
    // the library's later on.
    pthread_sigmask(SIG_BLOCK, &alarm_, nullptr);
  }
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;
  bool running() const { return running_; }

 private:
  timer_t timer_{};
  sigset_t alarm_{};
  bool running_ = false;
};

}  // namespace

SessionLockQueue::SessionLockQueue(std::chrono::milliseconds patience) { Enter(patience); }

bool SessionLockQueue::Enter(std::chrono::milliseconds patience, const std::atomic<bool>* giveUp) {
  if (held()) return true;
  if (g_through.load()) {
    nested_ = true;
    return true;
  }
  int fd = OpenSessionLockQueue();
  if (fd < 0) return false;
  auto deadline = std::chrono::steady_clock::now() + patience;
  Ticker ticker;
  if (!ticker.running()) {
    close(fd);
    Log("cannot be waited for with a bound", ErrorText(errno).c_str());
    return false;
  }
  for (;;) {
    if (flock(fd, LOCK_EX) == 0) {
      fd_ = fd;
      g_through = true;
      return true;
    }
    int error = errno;
    bool gaveUp = giveUp != nullptr && giveUp->load();
    if (error != EINTR || gaveUp || std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      if (error != EINTR) {
        Log("cannot be locked", ErrorText(error).c_str());
      } else if (!gaveUp) {
        Log("still taken after the wait", std::to_string(patience.count()).append(" ms").c_str());
      }
      return false;
    }
  }
}

void SessionLockQueue::Leave() {
  nested_ = false;
  if (fd_ < 0) return;
  close(fd_);  // the flock goes with the last descriptor
  fd_ = -1;
  g_through = false;
}

LoginLockQueue::LoginLockQueue() {
  auto start = std::chrono::steady_clock::now();
  // Read here, so that the thread finds it known and reads no variable.
  StateFolder();
  try {
    queue_ = std::thread(&LoginLockQueue::Queue, this, start);
  } catch (const std::exception& error) {
    Log("no thread to queue the login", error.what());
  }
}

void LoginLockQueue::Settle() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  if (queue_.joinable()) queue_.join();
}

void LoginLockQueue::Leave() {
  Settle();
  turnstile_.Leave();
}

// How long the queue takes depends on the load: a few milliseconds beside
// eight clients, a hundred beside 128. The login queues early, learns that
// time, and when it got through long before its pause ends (holding the
// turnstile idle would stall every check meanwhile) leaves and queues again
// one and a half times that before the end.
void LoginLockQueue::Queue(std::chrono::steady_clock::time_point start) {
  using std::chrono::steady_clock;
  const steady_clock::time_point pauseEnd = start + kLoginPause;
  steady_clock::duration lead = kLoginFirstLead;
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(mutex_);
      if (wake_.wait_until(hold, pauseEnd - lead, [this] { return done_.load(); })) return;
    }
    const steady_clock::time_point queued = steady_clock::now();
    if (!turnstile_.Enter(kSessionLockQueuePatience, &done_)) return;
    const steady_clock::time_point through = steady_clock::now();
    lead = (through - queued) * 3 / 2 + kLoginMargin;
    if (pauseEnd - through <= lead) return;
    turnstile_.Leave();
  }
}

}  // namespace tunora_web

// The turnstile the session programs queue at before the library's lock: a
// killed holder frees it, a stuck one costs a bounded wait, and a planted or
// unusable file leaves the programs to the library's own poll.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "web_appliance.h"

namespace tunora_test {
namespace {

constexpr char kLibraryLock[] = "/tmp/tunora_iphone.user.lock";
constexpr char kFallbackLine[] = "the library's own lock poll follows";

class SessionLockQueue : public WebTest {
 protected:
  // Session files of this suite's own: an earlier suite may have left them
  // to another account.
  static void SetUpTestSuite() {
    for (const char* path : {"/tmp/tunora_iphone.user", kLibraryLock}) unlink(path);
    WebTest::SetUpTestSuite();
  }
  // What a case planted, and the time of the last line: the next case's
  // line is due at once.
  void TearDown() override {
    std::string queue = QueuePath();
    unlink(queue.c_str());
    rmdir(queue.c_str());
    unlink((StateFolder() + "/session-lock-queue.logged").c_str());
  }
  static CgiAnswer Check(const std::string& cookie) { return Get("session.cgi", "", cookie); }

 public:
  static std::string QueuePath() { return StateFolder() + "/session-lock-queue"; }
};

// The library's lock, held by the test until the object ends.
class HeldLibraryLock {
 public:
  HeldLibraryLock() : fd_(open(kLibraryLock, O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot take the library's lock");
  }
  ~HeldLibraryLock() { Release(); }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Whether some process holds the turnstile now.
bool SessionLockQueueTaken() {
  int fd = open(SessionLockQueue::QueuePath().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return taken;
}

// Starts a session check that takes the turnstile and then waits in the
// library's poll (the test holds the library's lock): a holder caught in
// the middle of its call.
pid_t StartHolder(const std::string& cookie, const std::map<std::string, std::string>& server) {
  CgiRequest check;
  check.cookie = cookie;
  pid_t holder = StartCgi("session.cgi", check, server);
  for (int tries = 0; tries < 1000 && !SessionLockQueueTaken(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return holder;
}

TEST_F(SessionLockQueue, AKilledHolderLeavesItFreeForTheNextProgram) {
  std::string cookie = CookieOf("alice");
  HeldLibraryLock lock;
  pid_t holder = StartHolder(cookie, Server());
  ASSERT_TRUE(SessionLockQueueTaken()) << "the check did not queue at the turnstile";
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_FALSE(SessionLockQueueTaken());
  lock.Release();

  CgiAnswer answer = Check(cookie);
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(ParseJson(answer.body)["user"].asString(), "alice");
  // Through at once: no wait for the dead holder, no fallback.
  EXPECT_EQ(answer.errors, "");
}

TEST_F(SessionLockQueue, AStuckHolderCostsABoundedWaitThenTheLibrarysPoll) {
  std::string cookie = CookieOf("alice");
  pid_t holder;
  {
    HeldLibraryLock lock;
    holder = StartHolder(cookie, Server());
    ASSERT_TRUE(SessionLockQueueTaken());
    kill(holder, SIGSTOP);  // holds the turnstile, not the library's lock
  }
  CgiAnswer answer = Check(cookie);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_NE(answer.errors.find("still taken after the wait"), std::string::npos) << answer.errors;
  EXPECT_NE(answer.errors.find(kFallbackLine), std::string::npos) << answer.errors;
}

TEST_F(SessionLockQueue, AFileThatIsNotOursLeavesTheProgramsToTheLibrarysPoll) {
  std::string cookie = CookieOf("alice");
  std::string elsewhere = root_ + "/not-the-queue";
  std::string queue = QueuePath();
  const char* kSessionLockQueue = queue.c_str();
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a link", [&] { ASSERT_EQ(symlink(elsewhere.c_str(), kSessionLockQueue), 0); }},
      {"a folder", [&] { ASSERT_EQ(mkdir(kSessionLockQueue, 0700), 0); }},
      {"a second name of another file",
       [&] {
         close(open(elsewhere.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
         ASSERT_EQ(link(elsewhere.c_str(), kSessionLockQueue), 0);
       }},
  };
  for (const Case& c : cases) {
    c.plant();
    // The library's poll still queues the check behind a holder of its lock.
    CgiAnswer answer;
    {
      HeldLibraryLock lock;
      auto check = std::async(std::launch::async, [&] { return Check(cookie); });
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      lock.Release();
      answer = check.get();
    }
    EXPECT_EQ(answer.status, 200) << c.what << ": " << answer.body;
    EXPECT_EQ(ParseJson(answer.body)["user"].asString(), "alice") << c.what;
    EXPECT_NE(answer.errors.find(kFallbackLine), std::string::npos) << c.what << ": " << answer.errors;
    CgiRequest logout;
    logout.method = "POST";
    logout.cookie = NewSession("bob");
    EXPECT_EQ(Run("logout.cgi", logout).status, 200) << c.what;
    TearDown();
    struct stat status;
    if (lstat(elsewhere.c_str(), &status) == 0) {
      EXPECT_EQ(status.st_size, 0) << c.what << ": the planted file was written";
      unlink(elsewhere.c_str());
    } else {
      EXPECT_EQ(errno, ENOENT);  // the link's target was never made
    }
  }
}

// Every program meets the same planted file: the server's log gets one
// line a minute from all of them together, not one a request.
TEST_F(SessionLockQueue, APlantedFileIsLoggedOnceAMinuteNotByEveryRequest) {
  std::string cookie = CookieOf("alice");
  ASSERT_EQ(mkdir(QueuePath().c_str(), 0700), 0);
  auto lines = [](const CgiAnswer& answer) {
    EXPECT_EQ(answer.status, 200) << answer.body;
    int count = 0;
    for (size_t at = answer.errors.find(kFallbackLine); at != std::string::npos;
         at = answer.errors.find(kFallbackLine, at + 1))
      ++count;
    return count;
  };
  int logged = 0;
  for (int i = 0; i < 20; ++i) logged += lines(Check(cookie));
  std::vector<std::future<CgiAnswer>> together;
  for (int i = 0; i < 20; ++i)
    together.push_back(std::async(std::launch::async, [&] { return Check(cookie); }));
  for (auto& answer : together) logged += lines(answer.get());
  EXPECT_EQ(logged, 1);
  // The time of that line is kept in the state folder: without it, the
  // next program logs again.
  ASSERT_EQ(unlink((StateFolder() + "/session-lock-queue.logged").c_str()), 0);
  EXPECT_EQ(lines(Check(cookie)), 1);
}

// Logins, checks and logouts side by side, round after round: every one of
// them answers (the runner kills a program that goes quiet, so a hang fails
// the case instead of waiting for ctest's timeout).
TEST_F(SessionLockQueue, RoundsOfConcurrentLoginsChecksAndLogoutsAllAnswer) {
  std::string checked = CookieOf("alice");
  constexpr int kRounds = 12;
  constexpr int kLogins = 7;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::future<CgiAnswer>> logins, checks;
    for (int i = 0; i < kLogins; ++i) {
      CgiRequest login;
      login.method = "POST";
      login.body = "user=bob&password=bob-secret";
      login.variables["REMOTE_ADDR"] = "127.0.0." + std::to_string(i + 1);
      login.patience = std::chrono::seconds(180);
      logins.push_back(std::async(std::launch::async, [login] { return Run("login.cgi", login); }));
      checks.push_back(std::async(std::launch::async, [&] { return Check(checked); }));
    }
    for (int i = 0; i < kLogins; ++i) {
      CgiAnswer login = logins[i].get();
      ASSERT_EQ(login.status, 200) << "round " << round << ": " << login.body << login.errors;
      CgiAnswer check = checks[i].get();
      ASSERT_EQ(check.status, 200) << "round " << round << ": " << check.body << check.errors;
      EXPECT_EQ(ParseJson(check.body)["user"].asString(), "alice");
      // Every other new session ends at once, beside the next round's logins.
      if (i % 2 == 0) continue;
      CgiRequest logout;
      logout.method = "POST";
      logout.cookie = login.Header("Set-Cookie");
      EXPECT_EQ(Run("logout.cgi", logout).status, 200) << "round " << round;
    }
  }
}

// The bound those cases rely on: a program that never answers is killed
// after its patience, and the runner says so.
TEST(CgiRunner, AProgramThatNeverAnswersIsKilledAndFailsTheCall) {
  CgiRequest stuck;
  stuck.method = "POST";
  stuck.body = "echo $$ >&2; exec sleep 600\n";
  stuck.patience = std::chrono::seconds(1);
  std::string what;
  try {
    RunCgi("/bin/sh", stuck, {});
  } catch (const std::runtime_error& error) {
    what = error.what();
  }
  ASSERT_NE(what.find("did not answer within 1000 ms"), std::string::npos) << what;
  size_t errors = what.find("its errors: ");
  ASSERT_NE(errors, std::string::npos);
  pid_t pid = std::stoi(what.substr(errors + 12));
  EXPECT_NE(kill(pid, 0), 0) << "the stuck program still runs";
}

}  // namespace
}  // namespace tunora_test

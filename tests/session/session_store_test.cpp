// The session store: the client address a record is written for and the
// lock every change and the check run under.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "child_checks.h"
#include "session/session_store.h"
#include "session_fixture.h"

namespace {

using namespace session_test;

// The client address.

struct AddressCase {
  const char* label;
  const char* forwardedFor;  // null: not set
  // As with the field above, null stands for a variable that is not set, while an empty string is
  // a set variable with nothing in it; the table expects different results for the two.
  const char* clientIp;
  const char* remoteAddr;
  // 0 when one of the variables was set, even if the address taken from it is empty; -1 when none
  // was.
  int result;
  const char* address;  // what the buffer holds afterwards
};

// Forty characters are more than the 32-byte buffer holds, so 31 of them and the terminator are
// expected back. It stands before the table because a row keeps a pointer into it.
const std::string kAddress40(40, '7');

const AddressCase kCases[] = {
    {"first of a forwarded list", "198.51.100.4, 10.0.0.1", "203.0.113.9", "10.9.9.9", 0, "198.51.100.4"},
    {"forwarded list starting with a comma", ",198.51.100.4", nullptr, "10.9.9.9", 0, ""},
    {"forwarded set but empty wins", "", nullptr, "10.9.9.9", 0, ""},
    {"forwarded taken as it is", "2001:db8::1", nullptr, nullptr, 0, "2001:db8::1"},
    {"client ip before remote", nullptr, "203.0.113.9", "10.9.9.9", 0, "203.0.113.9"},
    {"remote alone", nullptr, nullptr, "10.9.9.9", 0, "10.9.9.9"},
    {"long address cut to 31", nullptr, nullptr, kAddress40.c_str(), 0, "7777777777777777777777777777777"},
    {"none set", nullptr, nullptr, nullptr, -1, "untouched"},
};

TEST(ClientAddress, FollowsTheVariablesInOrder) {
  for (const AddressCase& c : kCases) {
    // Every variable is handled on every pass, nulls included, so that no value of the previous
    // row is left to be found by the next.
    SetVariable("HTTP_X_FORWARDED_FOR", c.forwardedFor);
    SetVariable("HTTP_CLIENT_IP", c.clientIp);
    SetVariable("REMOTE_ADDR", c.remoteAddr);
    // Filled afresh for each row: the row with nothing set expects this very text back, which
    // shows that a failing call leaves the buffer alone.
    char buffer[32] = "untouched";
    EXPECT_EQ(tunora::GetClientAddress(buffer), c.result) << c.label;
    EXPECT_STREQ(buffer, c.address) << c.label;
  }
  // The environment belongs to the whole process, so later tests would otherwise see the last
  // values.
  for (const char* name : {"HTTP_X_FORWARDED_FOR", "HTTP_CLIENT_IP", "REMOTE_ADDR"}) unsetenv(name);
}

// The lock.

double Now() {
  // The monotonic clock does not jump when the system time is set, so differences between two
  // calls are real waiting times.
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Probes the numbers 0 to 1023; F_GETFD fails on a number that is not open. The result is meant
// for comparing before and after a call, which shows a leaked descriptor as a difference of one.
int OpenDescriptors() {
  int count = 0;
  for (int fd = 0; fd < 1024; ++fd)
    if (fcntl(fd, F_GETFD) != -1) ++count;
  return count;
}

// Another process holding the lock for holdSeconds (or until killed).
class LockHolder {
 public:
  // Forks a child that takes the lock and reports by one byte through a pipe. The read at the end
  // blocks until that byte is there, so held() is settled once the constructor returns. If the
  // pipe fails, pid_ stays -1 and held() false.
  explicit LockHolder(unsigned holdSeconds) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      int fd = open(kLockFile, O_RDWR | O_CREAT, 0644);
      char held = (fd >= 0 && flock(fd, LOCK_EX) == 0) ? '1' : '0';
      ssize_t wrote = write(ready[1], &held, 1);
      (void)wrote;
      // The descriptor stays open during the sleep and the exit closes it, which releases the
      // lock. _exit also keeps the child from running the exit handlers it inherited from the test
      // program.
      sleep(holdSeconds);
      _exit(0);
    }
    // Without this the read below would wait for ever if the child died before writing, since the
    // parent itself would still hold a write end.
    close(ready[1]);
    char held = '0';
    held_ = read(ready[0], &held, 1) == 1 && held == '1';
    close(ready[0]);
  }
  ~LockHolder() {
    if (pid_ <= 0) return;
    // A holder that has already finished stays a zombie until the waitpid, so its process id
    // cannot have passed to another process by now.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

// Whether another process could take the lock right now.
bool OthersCanLock() {
  // LOCK_NB turns a held lock into a failure at once instead of a wait. The file is opened without
  // O_CREAT, so a missing lock file also counts as "no". A lock the child does get ends with the
  // child.
  tunora_test::CheckedChild child([](tunora_test::ChildChecks& check) {
    int fd = open(kLockFile, O_RDWR);
    if (check.True("lock file opened", fd >= 0)) check.True("lock taken", flock(fd, LOCK_EX | LOCK_NB) == 0);
  });
  return child.Wait().exitCode == 0;
}

class SessionLock : public SessionTest {};

TEST_F(SessionLock, HeldUntilTheDescriptorIsClosed) {
  mode_t saved = umask(0);
  int fd = tunora::BeginCriticalSection();
  umask(saved);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ModeOf(kLockFile), 0600);
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_FALSE(OthersCanLock());
  close(fd);
  EXPECT_TRUE(OthersCanLock());
  EXPECT_EQ(ModeOf(kSessionFile), -1) << "the lock never creates the session file";
}

TEST_F(SessionLock, WaiterGetsInSoonAfterTheHolderLetsGo) {
  LockHolder holder(1);
  ASSERT_TRUE(holder.held());
  double start = Now();
  int fd = tunora::BeginCriticalSection();
  double waited = Now() - start;
  EXPECT_GE(fd, 0);
  // The holder's second begins slightly before the clock is read here, so a little less than 1.0
  // may be measured; 0.5 still proves that the call waited.
  EXPECT_GT(waited, 0.5);
  EXPECT_LT(waited, 10.0) << "the waiter should get in at the attempt after the release";
  if (fd >= 0) close(fd);
}

// About a minute: its own ctest entry, so that it runs beside the rest.
TEST_F(SessionLock, GivesUpAfterTheFullBound) {
  LockHolder holder(120);
  ASSERT_TRUE(holder.held());
  // Counted after the holder's constructor has closed both of its pipe ends, so a difference can
  // only come from the call under test.
  int before = OpenDescriptors();
  double start = Now();
  EXPECT_EQ(tunora::BeginCriticalSection(), -1);
  double waited = Now() - start;
  // 601 pauses of 0.1 s make 60.1 s, just above this bound. The holder's 120 s outlast the upper
  // bound too, so the lock cannot come free during the wait.
  EXPECT_GE(waited, 60.0) << "601 attempts, each followed by a 100 ms pause";
  EXPECT_LT(waited, 90.0);
  EXPECT_EQ(OpenDescriptors(), before) << "the lock file is closed again";
}

// flock works on a descriptor opened for reading: a lock file that another
// account may read is one it can hold, and every session call then fails
// after its minute. Ours is private from its first moment, and one of ours
// an earlier version left open becomes private.
TEST_F(SessionLock, NoOtherAccountCanOpenTheLockFile) {
  TUNORA_REQUIRE_ROOT();  // to try as another account
  auto othersCannotOpen = [](const char* label) {
    tunora_test::ExpectChildPasses([label](tunora_test::ChildChecks& check) {
      if (!check.True("became nobody", BecomeNobody())) return;
      int fd = open(kLockFile, O_RDONLY | O_CLOEXEC);
      check.Equal((std::string(label) + ": nobody opens it to read").c_str(), fd, -1);
      if (fd >= 0) check.True("... yet cannot hold the lock", flock(fd, LOCK_EX | LOCK_NB) != 0);
    });
  };
  int fd = tunora::BeginCriticalSection();
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(ModeOf(kLockFile), 0600);
  othersCannotOpen("a new lock file");

  ASSERT_EQ(chmod(kLockFile, 0644), 0);
  fd = tunora::BeginCriticalSection();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ModeOf(kLockFile), 0600);
  close(fd);
  othersCannotOpen("an old lock file of mode 0644");
}

// Anything at the lock path that is not our own plain file.
struct Plant {
  const char* label;
  void (*make)();
};

const Plant kPlants[] = {
    {"folder", [] { EXPECT_EQ(mkdir(kLockFile, 0755), 0); }},
    {"fifo", [] { EXPECT_EQ(mkfifo(kLockFile, 0666), 0); }},
    {"symbolic link", [] { EXPECT_EQ(symlink("/tmp/elsewhere/victim", kLockFile), 0); }},
    {"dangling symbolic link", [] { EXPECT_EQ(symlink("/tmp/elsewhere/absent", kLockFile), 0); }},
    {"hard link", [] { EXPECT_EQ(link("/tmp/elsewhere/victim", kLockFile), 0); }},
    {"foreign owner",
     [] {
       close(open(kLockFile, O_RDWR | O_CREAT, 0644));
       EXPECT_EQ(chown(kLockFile, 4242, 4242), 0);
     }},
};

TEST_F(SessionLock, RefusesAnythingPlantedAtThePath) {
  TUNORA_REQUIRE_ROOT();  // for the foreign owner
  ASSERT_TRUE(mkdir("/tmp/elsewhere", 0755) == 0 || errno == EEXIST);
  for (const Plant& plant : kPlants) {
    { std::ofstream("/tmp/elsewhere/victim") << "keep\n"; }
    // Text and mode are renewed for each plant, so that damage done in one pass is reported for
    // that plant alone.
    chmod("/tmp/elsewhere/victim", 0640);
    plant.make();
    int fd = tunora::BeginCriticalSection();
    // -2 means the lock file was refused or could not be opened, as opposed to the -1 for a lock
    // that stayed busy.
    EXPECT_EQ(fd, -2) << plant.label;
    if (fd >= 0) close(fd);
    EXPECT_EQ(ReadLines("/tmp/elsewhere/victim"), std::vector<std::string>{"keep"}) << plant.label;
    EXPECT_EQ(ModeOf("/tmp/elsewhere/victim"), 0640) << plant.label;
    // Opening a dangling link with O_CREAT would create its target, so the target must still be
    // missing.
    EXPECT_EQ(ModeOf("/tmp/elsewhere/absent"), -1) << plant.label;
    // unlink does not remove a folder, so the first plant needs rmdir. The path has to be free
    // again before the next plant is made.
    if (unlink(kLockFile) != 0) rmdir(kLockFile);
  }
}

TEST_F(SessionLock, FailsWhenTheFileCannotBeOpenedOrCreated) {
  TUNORA_REQUIRE_ROOT();
  tunora_test::ExpectChildPasses([](tunora_test::ChildChecks& check) {
    // Root's lock file is trusted, but not writable for another user.
    int fd = open(kLockFile, O_RDWR | O_CREAT, 0644);
    close(fd);
    // The change of user happens in a child because the test itself must stay root for the chmod
    // calls and the clean-up further down.
    if (!check.True("became nobody", BecomeNobody())) return;
    check.Equal("lock on root's 0644 lock file", tunora::BeginCriticalSection(), -2);
  });

  // With root's file gone the second child depends on creating one, which is the other way the
  // open can fail.
  unlink(kLockFile);
  chmod("/tmp", 0755);  // the sandbox's own /tmp: nobody may create files in it now
  tunora_test::ExpectChildPasses([](tunora_test::ChildChecks& check) {
    if (!check.True("became nobody", BecomeNobody())) return;
    check.Equal("lock where no file may be created", tunora::BeginCriticalSection(), -2);
  });
  // Opened up again for the tests that follow and still need to create files here.
  chmod("/tmp", 01777);
  EXPECT_EQ(ModeOf(kLockFile), -1);
}

}  // namespace

// The authorization check and logout.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_checks.h"
#include "platform/system_sdk.h"
#include "session_fixture.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"
#include "tunora_sim/admin.h"

namespace {

using namespace session_test;
using tunora_test::TakeLogLines;

// The check.

const std::vector<std::string> kCheckedRecords = {
    "10.0.0.1:alice:Alice.Sess.01:100:100:1", "10.0.0.2:bob:Bob.Session.2:100:100:1",
    "10.0.0.3:carol:Twice.Seen.33:100:100:1", "10.0.0.4:bob:Twice.Seen.33:100:100:1",
    ":dave:Shifted.Id.4:100:100:1",  // written when the forwarded-for header was empty
};

// Starts from three ordinary users, one administrator and five records. Tests alter one condition
// at a time and leave the rest as set up here.
class Authorization : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // The base SetUp may have skipped the test, which ends only that function; going on would
    // prepare files for a test that does not run.
    if (IsSkipped()) return;
    for (const char* name : {"alice", "carol", "dave"}) AddUser(name, "pw");
    AddUser("bob", "pw", MakeAdministrator);
    WriteSessionFile(kCheckedRecords);
    // Forgets what the set-up called, so that calls[0] below is the first call of the check
    // itself.
    tunora_sim::TakeCalls();
  }

  // The check with a buffer that shows whether it was written.
  int Check(const char* id, std::string* userName = nullptr, int size = 32) {
    // The marker text shows whether a refused check wrote to the caller's buffer. No size above 32
    // may be passed.
    char buffer[32] = "untouched";
    int result = TunoraIphoneIsAuthorized(id, buffer, size);
    if (userName != nullptr) *userName = buffer;
    return result;
  }
};

TEST_F(Authorization, ReportsTheUserAndTheirStanding) {
  struct Case {
    const char* id;
    int result;
    const char* userName;
  };
  // Near misses sit beside the hits: one id differs in case and one lacks its last character, and
  // both are refused. Twice.Seen.33 gives carol, an ordinary user, although bob's later line would
  // give an administrator.
  const Case cases[] = {
      {"Alice.Sess.01", TUNORA_AUTHORIZED_USER, "alice"},
      {"Bob.Session.2", TUNORA_AUTHORIZED_ADMIN, "bob"},
      {"Twice.Seen.33", TUNORA_AUTHORIZED_USER, "carol"},  // the first line carrying the id decides
      {"alice.sess.01", TUNORA_NOT_AUTHORIZED, "untouched"},
      {"Alice.Sess.0", TUNORA_NOT_AUTHORIZED, "untouched"},
      {"Shifted.Id.4", TUNORA_NOT_AUTHORIZED, "untouched"},
      {"", TUNORA_NOT_AUTHORIZED, "untouched"},
  };
  for (const Case& c : cases) {
    std::string userName;
    EXPECT_EQ(Check(c.id, &userName), c.result) << c.id;
    EXPECT_EQ(userName, c.userName) << c.id;
  }
  // An unknown id is an ordinary answer, so refusals leave no log line.
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
  EXPECT_EQ(ReadLines(kSessionFile), kCheckedRecords) << "the check changes nothing";
}

TEST_F(Authorization, CutsTheNameToTheBuffer) {
  std::string userName;
  // With size 5, "alice" becomes "alic" plus the terminator, and the standing is still reported in
  // full.
  EXPECT_EQ(Check("Alice.Sess.01", &userName, 5), TUNORA_AUTHORIZED_USER);
  EXPECT_EQ(userName, "alic");
  EXPECT_EQ(Check("Bob.Session.2", &userName, 1), TUNORA_AUTHORIZED_ADMIN);
  EXPECT_EQ(userName, "");
}

TEST_F(Authorization, RefusesBadParameters) {
  char buffer[8];
  EXPECT_EQ(TunoraIphoneIsAuthorized(nullptr, buffer, sizeof buffer), TUNORA_NOT_AUTHORIZED);
  EXPECT_EQ(TunoraIphoneIsAuthorized("Alice.Sess.01", nullptr, 32), TUNORA_NOT_AUTHORIZED);
  // The buffer behind Check is valid, so zero and a negative size are what gets refused here.
  EXPECT_EQ(Check("Alice.Sess.01", nullptr, 0), TUNORA_NOT_AUTHORIZED);
  EXPECT_EQ(Check("Alice.Sess.01", nullptr, -1), TUNORA_NOT_AUTHORIZED);
  // One line for each of the four calls above, so none of them was refused silently.
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>(4, "tunora_iphone (N) Bad parameter."));
}

TEST_F(Authorization, JudgesTheUserAsTheyAreNow) {
  tunora_sim::UserSpec lost;
  lost.name = "alice";
  lost.appPrivilege = false;
  // The session record stays as it is; only the account changes. A stored session therefore gives
  // no lasting right.
  tunora_sim::UpdateUser(lost);
  std::string userName;
  EXPECT_EQ(Check("Alice.Sess.01", &userName), TUNORA_NOT_AUTHORIZED);
  EXPECT_EQ(userName, "untouched");
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
  std::vector<std::string> calls = tunora_sim::TakeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "VLIBAppPrivUserHas(alice, VANO.XWS.Tunora.Application, 0.0.0.0)");

  // Makes the administrator query fail for a real administrator. The result has to be a refusal,
  // because an unknown standing must not turn into an ordinary user's.
  tunora_sim::SetFault("VLIBGroupIsAdminGroupMem", -1, 0x0B00);
  EXPECT_EQ(Check("Bob.Session.2", &userName), TUNORA_NOT_AUTHORIZED);
  EXPECT_EQ(userName, "untouched");
  // File and line of the raised error appear in the log message, so they are fetched after the
  // check and not written out here.
  std::string detail = std::string(VLIBCErrorGetFile()) + ":" + std::to_string(VLIBCErrorGetLine());
  EXPECT_EQ(TakeLogLines(),
            std::vector<std::string>{"tunora_iphone:N VANOGroupIsAdminGroupMem(bob) failed. [0x0B00 " +
                                     detail + "]"});
}

// The same id is accepted while REMOTE_ADDR is set. Logout has to work without it, so that a
// session can still be ended.
TEST_F(Authorization, NeedsAClientAddressButLogoutDoesNot) {
  unsetenv("REMOTE_ADDR");
  EXPECT_EQ(Check("Alice.Sess.01"), TUNORA_NOT_AUTHORIZED);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
  EXPECT_EQ(TunoraIphoneLogout("Alice.Sess.01"), TUNORA_LOGOUT_OK);
  EXPECT_EQ(ReadLines(kSessionFile).size(), kCheckedRecords.size() - 1);
}

TEST_F(Authorization, FailsWithoutTheLockOrTheFile) {
  // Opening a directory for writing fails for root too, which makes this a dependable way to deny
  // the lock.
  ASSERT_EQ(mkdir(kLockFile, 0755), 0);
  EXPECT_EQ(Check("Alice.Sess.01"), TUNORA_NOT_AUTHORIZED);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"tunora_iphone (N) BeginCriticalSection Failed."});
  ASSERT_EQ(rmdir(kLockFile), 0);

  // The lock is available again, so the missing session file is the only cause. It shows in the
  // error code and not in the log.
  ASSERT_EQ(unlink(kSessionFile), 0);
  EXPECT_EQ(Check("Alice.Sess.01"), TUNORA_NOT_AUTHORIZED);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_FILE_OPEN);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
}

// A lock file that another account planted (one it may open, and so hold),
// or a link, is never taken: the check and the logout fail with the
// library's line and leave the session file as it is.
TEST_F(Authorization, ALockFileThatIsNotOursIsNeverTaken) {
  TUNORA_REQUIRE_ROOT();  // for another owner
  const std::string target = "/tmp/lock-target";
  struct Plant {
    const char* label;
    void (*make)(const std::string& target);
    std::string kept;  // what stays as it was made
    int mode;
  };
  const Plant plants[] = {
      {"another account's, mode 0644",
       [](const std::string&) {
         close(open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0644));
         ASSERT_EQ(chmod(kLockFile, 0644), 0);
         ASSERT_EQ(chown(kLockFile, 4242, 4242), 0);
       },
       kLockFile, 0644},
      {"a link to a file of ours",
       [](const std::string& path) {
         close(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
         ASSERT_EQ(symlink(path.c_str(), kLockFile), 0);
       },
       target, 0600},
  };
  const std::vector<std::string> failed = {"tunora_iphone (N) BeginCriticalSection Failed."};
  for (const Plant& plant : plants) {
    plant.make(target);
    EXPECT_EQ(Check("Alice.Sess.01"), TUNORA_NOT_AUTHORIZED) << plant.label;
    EXPECT_EQ(TakeLogLines(), failed) << plant.label;
    EXPECT_EQ(TunoraIphoneLogout("Alice.Sess.01"), TUNORA_LOGOUT_FAILED) << plant.label;
    EXPECT_EQ(TakeLogLines(), failed) << plant.label;
    EXPECT_EQ(ReadLines(kSessionFile), kCheckedRecords) << plant.label;
    EXPECT_EQ(ModeOf(plant.kept), plant.mode) << plant.label << ": left as it was";
    unlink(kLockFile);
    unlink(target.c_str());
  }
}

// Logout.

const std::vector<std::string> kLogoutRecords = {
    "10.0.0.1:alice:Alice.Sess.01:100:100:1",
    "10.0.0.2:bob:Bob.Session.2:100:100:1",
    "10.0.0.1:alice:Alice.Sess.02:101:101:1",
};

class Logout : public SessionTest {};

// Follows one removal through the calls it makes: look the id up, set its line to null, which
// deletes it, and look it up again. The file starts at 0644 and has to end at 0600.
TEST_F(Logout, RemovesOnlyThatRecordAndMakesTheFilePrivate) {
  WriteSessionFile(kLogoutRecords, 0644);
  EXPECT_EQ(TunoraIphoneLogout("Bob.Session.2"), TUNORA_LOGOUT_OK);
  EXPECT_EQ(ReadLines(kSessionFile), (std::vector<std::string>{kLogoutRecords[0], kLogoutRecords[2]}));
  EXPECT_EQ(ModeOf(kSessionFile), 0600);
  // Taken before the second logout, which would add calls of its own to the list.
  std::vector<std::string> calls = tunora_sim::TakeCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "VLIBCFileGetLine(/tmp/tunora_iphone.user, Bob.Session.2, 1024, 0)");
  EXPECT_EQ(calls[1], "VLIBCFileSetLine(/tmp/tunora_iphone.user, Bob.Session.2, null, 0)");
  EXPECT_EQ(calls[2], calls[0]) << "the removal is confirmed";

  // The id is no longer in the file, and its absence is what a logout promises, so this is a
  // success and logs nothing.
  EXPECT_EQ(TunoraIphoneLogout("Bob.Session.2"), TUNORA_LOGOUT_OK) << "a second logout of the id";
  EXPECT_EQ(ReadLines(kSessionFile).size(), 2u);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
}

TEST_F(Logout, LeavesTheFileAloneForAnUnknownIdOrNoFile) {
  EXPECT_EQ(TunoraIphoneLogout("Nobody.Has.It"), TUNORA_LOGOUT_OK);
  // ModeOf gives -1 for a missing file: a logout with nothing to remove must not create one.
  EXPECT_EQ(ModeOf(kSessionFile), -1);

  WriteSessionFile(kLogoutRecords, 0644);
  EXPECT_EQ(TunoraIphoneLogout("Nobody.Has.It"), TUNORA_LOGOUT_OK);
  EXPECT_EQ(ReadLines(kSessionFile), kLogoutRecords);
  // The mode is tightened only when a record was found to remove. Without a match it stays at
  // 0644.
  EXPECT_EQ(ModeOf(kSessionFile), 0644);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
}

// Both failures come before the file is touched, so the records are still complete at the end. The
// log is taken after each call to tie one line to one cause.
TEST_F(Logout, FailsWithoutAnIdOrTheLock) {
  WriteSessionFile(kLogoutRecords);
  EXPECT_EQ(TunoraIphoneLogout(nullptr), TUNORA_LOGOUT_FAILED);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"tunora_iphone (N) Bad parameter."});
  ASSERT_EQ(mkdir(kLockFile, 0755), 0);
  EXPECT_EQ(TunoraIphoneLogout("Bob.Session.2"), TUNORA_LOGOUT_FAILED);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"tunora_iphone (N) BeginCriticalSection Failed."});
  EXPECT_EQ(ReadLines(kSessionFile), kLogoutRecords);
}

// The session must not outlive a logout that says it is gone.
TEST_F(Logout, FailsWhenTheRecordStays) {
  // The second case is the harder one: the library call claims success but removes nothing, so
  // only the repeated lookup can notice that the record is still there.
  struct Case {
    const char* what;
    int setLineResult;
  };
  for (const Case& c : {Case{"the removal reports an error", -1}, Case{"the removal claims success", 1}}) {
    SCOPED_TRACE(c.what);
    WriteSessionFile(kLogoutRecords);
    // The faulty call returns the given result and leaves the file alone, as the comparison with
    // the full list of records shows.
    tunora_sim::SetFault("VLIBCFileSetLine", c.setLineResult, 0x0B00);
    EXPECT_EQ(TunoraIphoneLogout("Bob.Session.2"), TUNORA_LOGOUT_FAILED);
    EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"tunora_iphone (N) VLIBCFileSetLine Failed."});
    EXPECT_EQ(ReadLines(kSessionFile), kLogoutRecords);
    // A failed removal is no excuse for leaving the file readable by others.
    EXPECT_EQ(ModeOf(kSessionFile), 0600);
    // Faults outlast the call, so they are cleared before the next round writes its file, and the
    // recorded calls are dropped as well.
    tunora_sim::ClearFaults();
    tunora_sim::TakeCalls();
  }
}

// In the sticky /tmp another user can neither replace root's file nor change
// its mode: both failures are reported, and the session stays.
TEST_F(Logout, ReportsARecordAndModeItCannotChange) {
  TUNORA_REQUIRE_ROOT();
  // The files belong to root but are writable by others (0666), so the failures come from
  // ownership and not from a missing write bit.
  ShareFilesOfRoot(kLogoutRecords);
  // Giving up root cannot be undone, so it happens in a child. The parent can still read the file
  // afterwards.
  tunora_test::ExpectChildPasses([](tunora_test::ChildChecks& check) {
    if (!check.True("became nobody", BecomeNobody())) return;
    check.Equal("logout", TunoraIphoneLogout("Bob.Session.2"), TUNORA_LOGOUT_FAILED);
    // The failed removal is logged first and the failed chmod second, so the mode change is tried
    // even though the record stayed. Only the owner or root may change a mode.
    check.Equal("log", TakeLogLines(),
                std::vector<std::string>{"tunora_iphone (N) VLIBCFileSetLine Failed.",
                                         "tunora_iphone:N chmod failed, errno: Operation not permitted"});
  });
  EXPECT_EQ(ModeOf(kSessionFile), 0666);
  EXPECT_EQ(ReadLines(kSessionFile), kLogoutRecords);
}

}  // namespace

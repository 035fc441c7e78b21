/*
 * Runs TunoraIphoneIsAuthorized against a fixed session file and compares the result code, the
 * user name handed back, the log and the stored records. The codes are 1 for a user, 2 for an
 * administrator and -4 for a refusal. The fixture creates the users and records first; a test then
 * changes one condition, such as a privilege, the client address or the lock, and asks again.
 * Taking the log or the calls empties them, so the order of the takes matters.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/system_sdk.h"
#include "session_fixture.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"
#include "tunora_sim/admin.h"

namespace {

using namespace session_test;
using tunora_test::TakeLogLines;

// Fields are separated by colons: address, user, session id, then numbers. Twice.Seen.33 belongs
// to carol and to bob, who differ in standing, so the result tells which line was used.
const std::vector<std::string> kRecords = {
    "10.0.0.1:alice:Alice.Sess.01:100:100:1", "10.0.0.2:bob:Bob.Session.2:100:100:1",
    "10.0.0.3:carol:Twice.Seen.33:100:100:1", "10.0.0.4:bob:Twice.Seen.33:100:100:1",
    ":dave:Shifted.Id.4:100:100:1",  // written when the forwarded-for header was empty
};

class Authorization : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // A skip in the base SetUp returns from that function only, so it has to be checked again
    // here.
    if (IsSkipped()) return;
    for (const char* name : {"alice", "carol", "dave"}) AddUser(name, "pw");
    AddUser("bob", "pw", MakeAdministrator);
    WriteSessionFile(kRecords);
    // Drops the calls made by the set-up, so the first call seen in a test is its own.
    tunora_sim::TakeCalls();
  }

  // The check with a buffer that shows whether it was written.
  int Check(const char* id, std::string* userName = nullptr, int size = 32) {
    // A refusal must leave this text in place. The size passed may be smaller than the array but
    // not larger.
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
  // The id has to match as a whole and in case: a shortened or lower-case form of alice's id is
  // refused.
  const Case cases[] = {
      {"Alice.Sess.01", 1, "alice"},      {"Bob.Session.2", 2, "bob"},
      {"Twice.Seen.33", 1, "carol"},  // the first line carrying the id decides
      {"alice.sess.01", -4, "untouched"}, {"Alice.Sess.0", -4, "untouched"},
      {"Shifted.Id.4", -4, "untouched"},  {"", -4, "untouched"},
  };
  for (const Case& c : cases) {
    std::string userName;
    EXPECT_EQ(Check(c.id, &userName), c.result) << c.id;
    EXPECT_EQ(userName, c.userName) << c.id;
  }
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
  EXPECT_EQ(ReadLines(kSessionFile), kRecords) << "the check changes nothing";
}

TEST_F(Authorization, CutsTheNameToTheBuffer) {
  std::string userName;
  // Five bytes hold "alic" and the terminator. The cut does not change the result code.
  EXPECT_EQ(Check("Alice.Sess.01", &userName, 5), 1);
  EXPECT_EQ(userName, "alic");
  EXPECT_EQ(Check("Bob.Session.2", &userName, 1), 2);
  EXPECT_EQ(userName, "");
}

TEST_F(Authorization, RefusesBadParameters) {
  char buffer[8];
  EXPECT_EQ(TunoraIphoneIsAuthorized(nullptr, buffer, sizeof buffer), -4);
  EXPECT_EQ(TunoraIphoneIsAuthorized("Alice.Sess.01", nullptr, 32), -4);
  // Check passes a real buffer, so only the size is wrong in these two calls.
  EXPECT_EQ(Check("Alice.Sess.01", nullptr, 0), -4);
  EXPECT_EQ(Check("Alice.Sess.01", nullptr, -1), -4);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>(4, "tunora_iphone (N) Bad parameter."));
}

TEST_F(Authorization, JudgesTheUserAsTheyAreNow) {
  tunora_sim::UserSpec lost;
  lost.name = "alice";
  lost.appPrivilege = false;
  tunora_sim::UpdateUser(lost);
  std::string userName;
  EXPECT_EQ(Check("Alice.Sess.01", &userName), -4);
  EXPECT_EQ(userName, "untouched");
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
  std::vector<std::string> calls = tunora_sim::TakeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "VLIBAppPrivUserHas(alice, VANO.XWS.Tunora.Application, 0.0.0.0)");

  // bob is an administrator, but the query for that now fails. The check has to refuse him, not
  // fall back to 1 as for an ordinary user.
  tunora_sim::SetFault("VLIBGroupIsAdminGroupMem", -1, 0x0B00);
  EXPECT_EQ(Check("Bob.Session.2", &userName), -4);
  EXPECT_EQ(userName, "untouched");
  // Names the place where the error was raised, read at run time because it is not fixed.
  std::string detail = std::string(VLIBCErrorGetFile()) + ":" + std::to_string(VLIBCErrorGetLine());
  EXPECT_EQ(TakeLogLines(),
            std::vector<std::string>{"tunora_iphone:N VANOGroupIsAdminGroupMem(bob) failed. [0x0B00 " +
                                     detail + "]"});
}

TEST_F(Authorization, NeedsAClientAddressButLogoutDoesNot) {
  unsetenv("REMOTE_ADDR");
  EXPECT_EQ(Check("Alice.Sess.01"), -4);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
  EXPECT_EQ(TunoraIphoneLogout("Alice.Sess.01"), 1);
  EXPECT_EQ(ReadLines(kSessionFile).size(), kRecords.size() - 1);
}

TEST_F(Authorization, FailsWithoutTheLockOrTheFile) {
  // A directory at the lock's path cannot be opened for writing, not even by root, so the lock
  // cannot be had.
  ASSERT_EQ(mkdir(kLockFile, 0755), 0);
  EXPECT_EQ(Check("Alice.Sess.01"), -4);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"tunora_iphone (N) BeginCriticalSection Failed."});
  // Frees the lock path again, so the second half fails for the missing file alone.
  ASSERT_EQ(rmdir(kLockFile), 0);

  ASSERT_EQ(unlink(kSessionFile), 0);
  EXPECT_EQ(Check("Alice.Sess.01"), -4);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_FILE_OPEN);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
}

}  // namespace

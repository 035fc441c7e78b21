/*
 * Checks that TunoraIphoneLogout reports success only when no record with the id is left. The
 * calls run as lookup, removal and second lookup, and an id that is not found ends in success with
 * the file unchanged. Faults, a blocked lock and a process without rights to the file supply the
 * failures, and after each of them the records must still be there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "child_checks.h"
#include "session_fixture.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"
#include "tunora_sim/admin.h"

namespace {

using namespace session_test;
using tunora_test::TakeLogLines;

// Two of the records share user and address, so only the id can tell them apart.
const std::vector<std::string> kRecords = {
    "10.0.0.1:alice:Alice.Sess.01:100:100:1",
    "10.0.0.2:bob:Bob.Session.2:100:100:1",
    "10.0.0.1:alice:Alice.Sess.02:101:101:1",
};

class Logout : public SessionTest {};

TEST_F(Logout, RemovesOnlyThatRecordAndMakesTheFilePrivate) {
  WriteSessionFile(kRecords, 0644);
  EXPECT_EQ(TunoraIphoneLogout("Bob.Session.2"), 1);
  EXPECT_EQ(ReadLines(kSessionFile), (std::vector<std::string>{kRecords[0], kRecords[2]}));
  EXPECT_EQ(ModeOf(kSessionFile), 0600);
  std::vector<std::string> calls = tunora_sim::TakeCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "VLIBCFileGetLine(/tmp/tunora_iphone.user, Bob.Session.2, 1024, 0)");
  EXPECT_EQ(calls[1], "VLIBCFileSetLine(/tmp/tunora_iphone.user, Bob.Session.2, null, 0)");
  EXPECT_EQ(calls[2], calls[0]) << "the removal is confirmed";

  EXPECT_EQ(TunoraIphoneLogout("Bob.Session.2"), 1) << "a second logout of the id";
  EXPECT_EQ(ReadLines(kSessionFile).size(), 2u);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
}

TEST_F(Logout, LeavesTheFileAloneForAnUnknownIdOrNoFile) {
  EXPECT_EQ(TunoraIphoneLogout("Nobody.Has.It"), 1);
  // The logout must not create the file either.
  EXPECT_EQ(ModeOf(kSessionFile), -1);

  WriteSessionFile(kRecords, 0644);
  EXPECT_EQ(TunoraIphoneLogout("Nobody.Has.It"), 1);
  EXPECT_EQ(ReadLines(kSessionFile), kRecords);
  EXPECT_EQ(ModeOf(kSessionFile), 0644);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
}

TEST_F(Logout, FailsWithoutAnIdOrTheLock) {
  WriteSessionFile(kRecords);
  EXPECT_EQ(TunoraIphoneLogout(nullptr), 0);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"tunora_iphone (N) Bad parameter."});
  // A folder in the lock's place makes taking it fail.
  ASSERT_EQ(mkdir(kLockFile, 0755), 0);
  EXPECT_EQ(TunoraIphoneLogout("Bob.Session.2"), 0);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"tunora_iphone (N) BeginCriticalSection Failed."});
  EXPECT_EQ(ReadLines(kSessionFile), kRecords);
}

// The session must not outlive a logout that says it is gone.
TEST_F(Logout, FailsWhenTheRecordStays) {
  struct Case {
    const char* what;
    int setLineResult;
  };
  // The fault answers in place of the real removal, so the record stays in both cases. A result of
  // -1 shows the failure at once; a result of 1 is found out only by the lookup that follows.
  for (const Case& c : {Case{"the removal reports an error", -1}, Case{"the removal claims success", 1}}) {
    SCOPED_TRACE(c.what);
    WriteSessionFile(kRecords);
    tunora_sim::SetFault("VLIBCFileSetLine", c.setLineResult, 0x0B00);
    EXPECT_EQ(TunoraIphoneLogout("Bob.Session.2"), 0);
    EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"tunora_iphone (N) VLIBCFileSetLine Failed."});
    EXPECT_EQ(ReadLines(kSessionFile), kRecords);
    EXPECT_EQ(ModeOf(kSessionFile), 0600);
    tunora_sim::ClearFaults();
    tunora_sim::TakeCalls();
  }
}

// In the sticky /tmp another user can neither replace root's file nor change
// its mode: both failures are reported, and the session stays.
TEST_F(Logout, ReportsARecordAndModeItCannotChange) {
  TUNORA_REQUIRE_ROOT();
  ShareFilesOfRoot(kRecords);
  tunora_test::ExpectChildPasses([](tunora_test::ChildChecks& check) {
    if (!check.True("became nobody", BecomeNobody())) return;
    check.Equal("logout", TunoraIphoneLogout("Bob.Session.2"), 0);
    // The order shows that the mode is still tackled after the removal has failed. The child takes
    // these lines itself, while the parent checks the files afterwards.
    check.Equal("log", TakeLogLines(),
                std::vector<std::string>{"tunora_iphone (N) VLIBCFileSetLine Failed.",
                                         "tunora_iphone:N chmod failed, errno: Operation not permitted"});
  });
  EXPECT_EQ(ModeOf(kSessionFile), 0666);
  EXPECT_EQ(ReadLines(kSessionFile), kRecords);
}

}  // namespace

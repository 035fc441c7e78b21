/*
 * Pins down the id changes made by IF_RUN_AS: which calls it issues, in what order, what the
 * guarded block and its alternative see, and what is restored afterwards. The ids change in a
 * child process, so the test runner keeps its root rights. The ids are noted as text inside the
 * block and compared after it, once the restore has run. Injected failures count id calls, so they
 * are requested after the step down.
 */
#include "playlist/run_as_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "child_checks.h"
#include "privileged_calls.h"
#include "sandbox.h"
#include "syslog_capture.h"

namespace {

using tunora_test::ChildChecks;
using tunora_test::ExpectChildPasses;
using tunora_test::GroupIds;
using tunora_test::TakeIdCalls;
using tunora_test::UserIds;
using Calls = std::vector<std::string>;

constexpr uid_t kUser = 1001;
constexpr gid_t kGroup = 1002;

bool StepDown() { return tunora_test::StepDown(kUser, kGroup); }
bool DropForGood() { return tunora_test::DropForGood(kUser, kGroup); }

TEST(RunAsGuard, AlreadySuperuserMakesNoCall) {
  TUNORA_REQUIRE_ROOT();
  ExpectChildPasses([](ChildChecks& check) {
    // No step down clears the journal here, so calls from before the block are dropped by hand.
    TakeIdCalls();
    // Without this flag a guard that skipped the block would pass as well, since it would make no
    // calls either.
    bool ran = false;
    IF_RUN_AS(0, 0) {
      ran = true;
    }
    check.True("block ran", ran);
    check.Equal("calls", TakeIdCalls(), Calls{});
    check.Equal("user ids", UserIds(), "(0, 0, 0)");
    check.Equal("group ids", GroupIds(), "(0, 0, 0)");
  });
}

TEST(RunAsGuard, SuperuserWithAnotherGroupSwitchesOnlyTheGroup) {
  TUNORA_REQUIRE_ROOT();
  ExpectChildPasses([](ChildChecks& check) {
    // This set-up call goes through the journal too, hence the take that follows it.
    if (!check.True("set up", setresgid(-1, kGroup, -1) == 0)) return;
    TakeIdCalls();
    std::string inside;
    IF_RUN_AS(0, 0) {
      inside = UserIds() + GroupIds();
    }
    check.Equal("ids inside", inside, "(0, 0, 0)(0, 0, 0)");
    // The effective user is already 0, so no setresuid appears, neither on the way in nor on the
    // way out.
    check.Equal("calls", TakeIdCalls(), Calls{"setresgid(-1, 0, -1)", "setresgid(-1, 1002, -1)"});
    check.Equal("user ids after", UserIds(), "(0, 0, 0)");
    check.Equal("group ids after", GroupIds(), "(0, 1002, 0)");
  });
}

enum class Exit { kEndOfBlock, kReturn, kException };

// Leaves a guarded block the given way and notes the ids seen inside it.
void LeaveGuardedBlock(Exit how, std::string* inside) {
  // A return or an exception skips whatever follows the block, so the restore has to happen as the
  // scope is left.
  IF_RUN_AS(0, 0) {
    *inside = UserIds() + GroupIds();
    if (how == Exit::kReturn) return;
    if (how == Exit::kException) throw std::runtime_error("leaving");
  } else {
    *inside = "not switched";
  }
}

// Test names may hold only letters, digits and underscores, so the names are spelled out here.
std::string ExitName(const ::testing::TestParamInfo<Exit>& info) {
  switch (info.param) {
    case Exit::kEndOfBlock:
      return "EndOfBlock";
    case Exit::kReturn:
      return "Return";
    case Exit::kException:
      return "Exception";
  }
  return "Unknown";
}

class RunAsGuardExit : public ::testing::TestWithParam<Exit> {};

TEST_P(RunAsGuardExit, StepsUpInOrderAndRestoresOnTheWayOut) {
  TUNORA_REQUIRE_ROOT();
  ExpectChildPasses([](ChildChecks& check) {
    if (!check.True("set up", StepDown())) return;
    std::string inside;
    try {
      // GetParam is static, so the lambda needs no capture to call it.
      LeaveGuardedBlock(GetParam(), &inside);
    } catch (const std::runtime_error&) {
      check.True("thrown only when asked", GetParam() == Exit::kException);
    }
    check.Equal("ids inside", inside, "(0, 0, 0)(0, 0, 0)");
    // In: user first, because root is needed for the group. Out: user 0 is set once more, then
    // group 1002, and user 1001 last, because without effective root the group could no longer be
    // changed freely.
    check.Equal("calls", TakeIdCalls(),
                Calls{"setresuid(-1, 0, -1)", "setresgid(-1, 0, -1)", "setresuid(-1, 0, -1)",
                      "setresgid(-1, 1002, -1)", "setresuid(-1, 1001, -1)"});
    check.Equal("user ids after", UserIds(), "(0, 1001, 0)");
    check.Equal("group ids after", GroupIds(), "(0, 1002, 0)");
  });
}

INSTANTIATE_TEST_SUITE_P(Exits, RunAsGuardExit,
                         ::testing::Values(Exit::kEndOfBlock, Exit::kReturn, Exit::kException), ExitName);

TEST(RunAsGuard, ProcessThatCannotRegainRootRunsTheAlternativeUnchanged) {
  TUNORA_REQUIRE_ROOT();
  ExpectChildPasses([](ChildChecks& check) {
    if (!check.True("set up", DropForGood())) return;
    tunora_test::ClearLogs();
    bool ran = false;
    std::string alternative;
    // The log text carries the line of the IF_RUN_AS, so this statement must stay directly above
    // it; a line put between them breaks the text check.
    const int line = __LINE__ + 1;
    IF_RUN_AS(0, 0) {
      ran = true;
    } else {
      alternative = UserIds() + GroupIds();
    }
    check.True("guarded block skipped", !ran);
    check.Equal("ids in the alternative", alternative, "(1001, 1001, 1001)(1002, 1002, 1002)");
    // The kernel refused the first step; the restore found nothing to undo.
    check.Equal("calls", TakeIdCalls(), Calls{"setresuid(-1, 0, -1)"});
    check.Equal("user ids after", UserIds(), "(1001, 1001, 1001)");
    check.Equal("group ids after", GroupIds(), "(1002, 1002, 1002)");
    std::vector<tunora_test::LogEntry> logs = tunora_test::TakeLogs();
    check.Equal("log lines", logs.size(), 1u);
    // The size check above only records a failure, so the index needs its own guard.
    if (logs.size() == 1) {
      check.Equal("priority", logs[0].priority, LOG_AUTH | LOG_ERR);
      check.Equal("text", logs[0].text, "tunora_iphone:" + std::to_string(line) + " ERROR: IF_RUN_AS(0, 0)");
    }
  });
}

TEST(RunAsGuard, FailedStepKeepsEarlierStepsUntilTheRestore) {
  TUNORA_REQUIRE_ROOT();
  ExpectChildPasses([](ChildChecks& check) {
    if (!check.True("set up", StepDown())) return;
    tunora_test::ClearLogs();
    // Counted from here, setresuid is call 1 and setresgid call 2. Requested before StepDown, it
    // would have failed the set-up instead.
    tunora_test::FailIdCall(2);  // the group step
    std::string alternative;
    IF_RUN_AS(0, 0) {
      alternative = "switched";
    } else {
      alternative = UserIds() + GroupIds();
    }
    // The alternative runs half switched, with effective user 0 but group 1002, so it cannot count
    // on having the caller's ids.
    check.Equal("ids in the alternative", alternative, "(0, 0, 0)(0, 1002, 0)");
    // The refused group call is listed, yet the restore undoes only the user, as the group never
    // changed.
    check.Equal("calls", TakeIdCalls(),
                Calls{"setresuid(-1, 0, -1)", "setresgid(-1, 0, -1)", "setresuid(-1, 1001, -1)"});
    check.Equal("user ids after", UserIds(), "(0, 1001, 0)");
    check.Equal("group ids after", GroupIds(), "(0, 1002, 0)");
    check.Equal("log", tunora_test::TakeLogLines(), Calls{"tunora_iphone:N ERROR: IF_RUN_AS(0, 0)"});
  });
}

// A process that cannot give root back must not go on. The id calls are user 0, group 0, then user
// 0 and group 1002 of the restore, so the fourth is the one refused. Exit code 3 means the set-up
// failed and 0 that the process survived; neither counts as death by SIGABRT.
TEST(RunAsGuardDeathTest, FailedRestoreLogsAndEndsTheProcess) {
  TUNORA_REQUIRE_ROOT();
#ifdef TUNORA_TEST_EMULATED
  // An emulated test cannot re-execute its own binary; the forked child is enough.
  GTEST_FLAG_SET(death_test_style, "fast");
#else
  // Runs the test again from its start in a fresh process, so the statements above the death check
  // are executed there as well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
  // The capture echoes each line with its priority: LOG_AUTH | LOG_CRIT is 34.
  EXPECT_EXIT(
      {
        setenv("TUNORA_TEST_LOG_STDERR", "1", 1);
        if (!StepDown()) _exit(3);
        tunora_test::FailIdCall(4);  // the group step of the restore
        IF_RUN_AS(0, 0) {
        }
        _exit(0);
      },
      ::testing::KilledBySignal(SIGABRT),
      "syslog<34>: tunora_iphone:[0-9]+ ERROR: ~IF_RUN_AS\\(1001, 1002\\)");
}

}  // namespace

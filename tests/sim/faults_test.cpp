/*
 * Plants made-up results for simulated platform calls and reads back the journal of calls made. A
 * fault is set by operation name and holds until it is cleared, so the tests set one, call the
 * ordinary platform function and compare its result, the error state and the side effects.
 * TakeCalls empties the journal as it reads it, so an expected list covers only the calls since
 * the last take, which SimTest's SetUp makes.
 */
#include <unistd.h>

#include "child_checks.h"
#include "sim_fixture.h"
#include "tunora_sim/error_codes.h"

namespace {

class FaultsTest : public SimTest {};

TEST_F(FaultsTest, FaultReplacesTheOperationUntilCleared) {
  std::string path = Path("sessions");
  tunora_sim::SetFault("VLIBCFileAddLine", -1, 0x1234);
  EXPECT_EQ(VLIBCFileAddLine(path.c_str(), nullptr, "a:b:c", 512), -1);
  EXPECT_EQ(VLIBCErrGet(), 0x1234);
  EXPECT_EQ(access(path.c_str(), F_OK), -1);  // the work was not done

  std::vector<tunora_sim::Fault> faults = tunora_sim::ListFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].operation, "VLIBCFileAddLine");
  EXPECT_EQ(faults[0].result, -1);

  tunora_sim::ClearFault("VLIBCFileAddLine");
  EXPECT_EQ(VLIBCFileAddLine(path.c_str(), nullptr, "a:b:c", 512), 0);
  EXPECT_TRUE(tunora_sim::ListFaults().empty());
}

TEST_F(FaultsTest, FaultWithoutCodeLeavesErrorStateAndOutputsAlone) {
  tunora_sim::SetFault("VANOUtils::StringExplode", 0);
  // A known error state goes in first: 7 must survive, as this fault carries no code to put in its
  // place.
  VLIBCErrSetEx(7, "x.c", 3);
  std::vector<std::string> pieces{"kept"};
  EXPECT_EQ(VANOUtils::StringExplode(pieces, "a, b", ", "), 0);
  EXPECT_EQ(pieces, std::vector<std::string>{"kept"});
  EXPECT_EQ(VLIBCErrGet(), 7);
  tunora_sim::ClearFaults();
  EXPECT_EQ(VANOUtils::StringExplode(pieces, "a, b", ", "), 1);
}

TEST_F(FaultsTest, FaultsAreSeenByOtherProcesses) {
  tunora_sim::SetFault("VLIBCFileGetLine", 5);
  tunora_test::ExpectChildPasses([](tunora_test::ChildChecks& check) {
    // The file is absent, which would give a negative result, so 5 can only come from the fault.
    char buffer[8];
    check.Equal("faulted call", VLIBCFileGetLine("/nonexistent", "k", buffer, sizeof buffer, 0), 5);
  });
}

TEST_F(FaultsTest, JournalRecordsEveryCall) {
  std::string path = Path("sessions");
  char buffer[16];
  VLIBCFileAddLine(path.c_str(), nullptr, "a:b:ID", 512);
  VLIBCFileGetLine(path.c_str(), "ID", buffer, sizeof buffer, 0);
  VLIBCFileSetLine(path.c_str(), "ID", nullptr, 0);
  VLIBCErrGet();
  std::vector<std::string> pieces;
  VANOUtils::StringExplode(pieces, "1, 2", ", ");
  // Null pointers show as null, and an output buffer is left out while its size, 16, stays. The
  // last entry is the text "1, 2", a separating ", " and then the separator argument ", " itself.
  EXPECT_EQ(tunora_sim::TakeCalls(), (std::vector<std::string>{
                                         "VLIBCFileAddLine(" + path + ", null, a:b:ID, 512)",
                                         "VLIBCFileGetLine(" + path + ", ID, 16, 0)",
                                         "VLIBCFileSetLine(" + path + ", ID, null, 0)",
                                         "VLIBCErrGet()",
                                         "VANOUtils::StringExplode(1, 2, , )",
                                     }));
  EXPECT_TRUE(tunora_sim::TakeCalls().empty());
}

}  // namespace

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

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

// Faults and rights are believed only from files the root's owner alone
// could have written: one planted through a link, or left for others to
// write, arms no fault and grants no right.
TEST_F(FaultsTest, FilesOthersCouldWriteAreNotBelieved) {
  tunora_sim::UserSpec alice;
  alice.name = "alice";
  tunora_sim::AddUser(alice);
  std::string faults = Path("root/faults.txt"), rights = Path("root/rights.txt");
  std::string planted = Path("planted.txt");
  std::ofstream(planted) << "VLIBGroupIsAdminGroupMem\t-1\t0\nalice\t1\t1\n";
  chmod(planted.c_str(), 0644);
  struct Case {
    const char* name;
    std::function<void(const std::string&)> plant;
  } cases[] = {
      {"a link", [&](const std::string& path) { ASSERT_EQ(symlink(planted.c_str(), path.c_str()), 0); }},
      {"writable by the group",
       [&](const std::string& path) {
         std::filesystem::copy_file(planted, path);
         chmod(path.c_str(), 0664);
       }},
      {"writable by others",
       [&](const std::string& path) {
         std::filesystem::copy_file(planted, path);
         chmod(path.c_str(), 0646);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& path : {faults, rights}) {
      unlink(path.c_str());
      c.plant(path);
    }
    EXPECT_EQ(VLIBGroupIsAdminGroupMem("alice", 0), 0);  // neither the fault nor the right
  }
  // The same lines in files of the owner's own are believed.
  for (const std::string& path : {faults, rights}) {
    unlink(path.c_str());
    std::filesystem::copy_file(planted, path);
  }
  EXPECT_EQ(VLIBGroupIsAdminGroupMem("alice", 0), -1);
  // A process keeps what it read: a believed file that others may write
  // from now on, or that a link replaces, is no longer believed.
  for (const std::string& path : {faults, rights}) chmod(path.c_str(), 0646);
  EXPECT_EQ(VLIBGroupIsAdminGroupMem("alice", 0), 0);
  for (const std::string& path : {faults, rights}) chmod(path.c_str(), 0644);
  EXPECT_EQ(VLIBGroupIsAdminGroupMem("alice", 0), -1);
  for (const std::string& path : {faults, rights}) {
    std::filesystem::rename(path, path + ".old");
    ASSERT_EQ(symlink((path + ".old").c_str(), path.c_str()), 0);
  }
  EXPECT_EQ(VLIBGroupIsAdminGroupMem("alice", 0), 0);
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

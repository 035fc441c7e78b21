// The files the front end and the music folder's scanner share: the status
// the scanner leaves is believed only when it is a well-formed plain file
// of ours, and a request for a scan is left once, never through a link.
#include "web/cgi/state/scan_status.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tunora_web {
namespace {

namespace fs = std::filesystem;

class ScanStatusFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/scan-status-test.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    state_ = name;
    fs::create_directory(state_ / kScanFolderName);
    stateFd_ = open(state_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(stateFd_, 0);
    scanFd_ = OpenScanFolder(stateFd_);
    ASSERT_GE(scanFd_, 0);
  }
  void TearDown() override {
    close(scanFd_);
    close(stateFd_);
    fs::remove_all(state_);
  }
  fs::path Scan() const { return state_ / kScanFolderName; }
  void WriteStatus(const std::string& text) const { std::ofstream(Scan() / kScanStatusName) << text; }

  fs::path state_;
  int stateFd_ = -1;
  int scanFd_ = -1;
};

TEST_F(ScanStatusFiles, ReadsWhatTheScannerWrote) {
  struct Case {
    const char* text;
    bool reported, scanning;
    uint64_t count;
  };
  const Case cases[] = {
      {R"({"scanning": false, "count": 12, "lastScan": "2027-01-04T19:00:00Z"})", true, false, 12},
      {R"({"scanning": true, "count": 3})", true, true, 3},
      {R"({"scanning": true})", true, true, 0},
      // Not a status: nothing is believed of it.
      {R"({"scanning": "yes", "count": 5})", false, false, 0},
      {R"({"count": 5})", false, false, 0},
      {R"([true, 5])", false, false, 0},
      {R"({"scanning": true, "count": 4)", false, false, 0},
      {"", false, false, 0},
      // A count that is no count is left out, the rest holds.
      {R"({"scanning": false, "count": -1})", true, false, 0},
      {R"({"scanning": false, "count": "many"})", true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteStatus(c.text);
    ScanStatus status = ReadScanStatus(scanFd_);
    EXPECT_EQ(status.reported, c.reported);
    EXPECT_EQ(status.scanning, c.scanning);
    EXPECT_EQ(status.count, c.count);
  }
}

TEST_F(ScanStatusFiles, NoStatusFromALinkAnOversizedFileOrNone) {
  EXPECT_FALSE(ReadScanStatus(scanFd_).reported);
  std::ofstream(state_ / "elsewhere.json") << R"({"scanning": true, "count": 9})";
  fs::create_symlink(state_ / "elsewhere.json", Scan() / kScanStatusName);
  EXPECT_FALSE(ReadScanStatus(scanFd_).reported);
  fs::remove(Scan() / kScanStatusName);
  WriteStatus(R"({"scanning": true, "count": 9, "pad": ")" + std::string(8192, 'x') + "\"}");
  EXPECT_FALSE(ReadScanStatus(scanFd_).reported);
}

TEST_F(ScanStatusFiles, ARequestWaitsAsAScanUntilTheScannerTakesIt) {
  WriteStatus(R"({"scanning": false, "count": 7})");
  ASSERT_TRUE(RequestScan(scanFd_));
  EXPECT_TRUE(fs::is_regular_file(Scan() / kScanRequestName));
  EXPECT_TRUE(ReadScanStatus(scanFd_).scanning);
  EXPECT_EQ(ReadScanStatus(scanFd_).count, 7u);
  // Asked again before it started: still the one request.
  EXPECT_TRUE(RequestScan(scanFd_));
  fs::remove(Scan() / kScanRequestName);
  EXPECT_FALSE(ReadScanStatus(scanFd_).scanning);
}

TEST_F(ScanStatusFiles, ARequestIsNeverWrittenThroughALink) {
  fs::path target = state_ / "target";
  fs::create_symlink(target, Scan() / kScanRequestName);
  // The name is taken: the scanner sees a request, and nothing is made at the link's target.
  RequestScan(scanFd_);
  EXPECT_FALSE(fs::exists(target));
}

TEST(ScanFolder, MissingOrALinkIsNoScanner) {
  char name[] = "/tmp/scan-folder-test.XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  fs::path state = name;
  int fd = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(OpenScanFolder(fd), -1);
  EXPECT_EQ(OpenScanFolder(-1), -1);
  fs::create_directory(state / "other");
  fs::create_directory_symlink(state / "other", state / kScanFolderName);
  EXPECT_EQ(OpenScanFolder(fd), -1);
  close(fd);
  fs::remove_all(state);
}

}  // namespace
}  // namespace tunora_web

// Replacing a file whole by its folder's descriptor, and clearing what a
// killed writer left behind without touching a live writer's file.
#include "host/file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "host/folder_entries.h"
#include "host/plain_file.h"
#include "sandbox.h"

namespace tunora_test {
namespace {

class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folderFd_ = tunora_host::OpenFolder(AT_FDCWD, dir_.path().c_str());
    ASSERT_GE(folderFd_, 0);
  }
  void TearDown() override { close(folderFd_); }
  std::string Text(const std::string& name) {
    std::ifstream in(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Names() {
    std::vector<tunora_host::FolderEntry> entries;
    EXPECT_TRUE(tunora_host::ListFolder(folderFd_, entries));
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  int folderFd_ = -1;
};

TEST_F(FileReplacementTest, CommitReplacesAndAbandonLeavesTheOldFile) {
  std::ofstream(dir_ / "state") << "old";
  {
    tunora_host::FileReplacement replacement(folderFd_, "state");
    ASSERT_TRUE(replacement.ok());
    EXPECT_TRUE(tunora_host::IsTemporaryName(replacement.temporaryName().c_str()));
    struct stat status;
    ASSERT_EQ(fstat(replacement.fd(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_TRUE(tunora_host::WriteAll(replacement.fd(), std::string("abandoned")));
  }
  EXPECT_EQ(Text("state"), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"state"}));

  tunora_host::FileReplacement replacement(folderFd_, "state");
  ASSERT_TRUE(replacement.ok());
  ASSERT_TRUE(tunora_host::WriteAll(replacement.fd(), std::string("new")));
  ASSERT_TRUE(replacement.Commit());
  EXPECT_EQ(Text("state"), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"state"}));
  EXPECT_FALSE(replacement.Commit());
}

// A writer killed before its rename leaves its temporary file; the next
// replacement in the folder removes it, and whatever else was planted under
// such a name, but never a live writer's file nor another name.
TEST_F(FileReplacementTest, LeftoversOfKilledWritersGoLiveOnesStay) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    tunora_host::FileReplacement replacement(folderFd_, "state");
    char done = replacement.ok() ? 'y' : 'n';
    if (write(ready[1], &done, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char done = 0;
  ASSERT_EQ(read(ready[0], &done, 1), 1);
  close(ready[0]);
  ASSERT_EQ(done, 'y');
  ASSERT_EQ(Names().size(), 1u);

  // A live writer's file stays.
  tunora_host::ClearLeftovers(folderFd_);
  ASSERT_EQ(Names().size(), 1u);
  tunora_host::FileReplacement live(folderFd_, "other");
  ASSERT_TRUE(live.ok());
  ASSERT_EQ(Names().size(), 2u);

  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  std::string prefix = tunora_host::kTemporaryPrefix;
  ASSERT_EQ(symlink("/etc/passwd", (dir_ / (prefix + "link")).c_str()), 0);
  ASSERT_EQ(mkfifo((dir_ / (prefix + "fifo")).c_str(), 0600), 0);
  std::ofstream(dir_ / "kept") << "kept";

  tunora_host::FileReplacement next(folderFd_, "state");
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(Names(),
            (std::vector<std::string>{std::min(live.temporaryName(), next.temporaryName()),
                                      std::max(live.temporaryName(), next.temporaryName()), "kept"}));
  struct stat status;
  EXPECT_EQ(stat("/etc/passwd", &status), 0) << "the link's target is left alone";
}

}  // namespace
}  // namespace tunora_test

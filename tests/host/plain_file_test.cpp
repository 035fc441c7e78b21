// Opening a file by its folder's descriptor under an owner rule, and the
// read and write loops: what stands at a name others could have planted.
#include "host/plain_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "sandbox.h"

namespace tunora_test {
namespace {

using tunora_host::FileFault;
using tunora_host::OpenPlainFile;
using tunora_host::OwnerRule;

class PlainFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folderFd_ = tunora_host::OpenFolder(AT_FDCWD, dir_.path().c_str());
    ASSERT_GE(folderFd_, 0);
    std::ofstream(dir_ / "plain") << "plain text";
  }
  void TearDown() override { close(folderFd_); }
  std::string Text(const std::string& name) {
    std::ifstream in(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TempDir dir_;
  int folderFd_ = -1;
};

TEST_F(PlainFileTest, OpensOnlyAPlainFileWithOneLink) {
  ASSERT_EQ(symlink((dir_ / "plain").c_str(), (dir_ / "link").c_str()), 0);
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir_ / "folder").c_str(), 0700), 0);
  std::ofstream(dir_ / "twice") << "twice";
  ASSERT_EQ(link((dir_ / "twice").c_str(), (dir_ / "second").c_str()), 0);
  struct Case {
    const char* name;
    int flags;
    FileFault fault;
  } cases[] = {
      {"link", O_RDONLY, FileFault::kLink},         {"link", O_RDWR | O_TRUNC, FileFault::kLink},
      {"fifo", O_RDONLY, FileFault::kNotPlain},  // no writer: the open must not wait
      {"folder", O_RDONLY, FileFault::kNotPlain},   {"twice", O_RDWR | O_TRUNC, FileFault::kHardLinked},
      {"second", O_RDONLY, FileFault::kHardLinked}, {"missing", O_RDONLY, FileFault::kSystem},
  };
  for (const Case& c : cases) {
    tunora_host::PlainFile file = OpenPlainFile(folderFd_, c.name, c.flags, OwnerRule::Own());
    EXPECT_FALSE(file) << c.name;
    EXPECT_EQ(file.fault(), c.fault) << c.name << ": " << tunora_host::DescribeFault(file.fault());
  }
  EXPECT_EQ(Text("twice"), "twice") << "a refused file keeps its bytes";

  tunora_host::PlainFile plain = OpenPlainFile(folderFd_, "plain", O_RDONLY, OwnerRule::Own());
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain.fault(), FileFault::kNone);
  EXPECT_EQ(plain.status().st_size, 10);
  std::string text;
  EXPECT_TRUE(tunora_host::ReadAll(plain.fd(), text, 100));
  EXPECT_EQ(text, "plain text");
}

TEST_F(PlainFileTest, CreatesAndTruncatesOnlyAcceptedFiles) {
  tunora_host::PlainFile made = OpenPlainFile(folderFd_, "new", O_RDWR | O_CREAT, OwnerRule::Own(), 0600);
  ASSERT_TRUE(made);
  EXPECT_EQ(made.status().st_mode & 07777, 0600u);
  EXPECT_TRUE(tunora_host::WriteAll(made.fd(), std::string("made")));
  EXPECT_EQ(Text("new"), "made");

  tunora_host::PlainFile emptied = OpenPlainFile(folderFd_, "plain", O_WRONLY | O_TRUNC, OwnerRule::Own());
  ASSERT_TRUE(emptied);
  EXPECT_EQ(emptied.status().st_size, 0);
  EXPECT_EQ(Text("plain"), "");
}

TEST_F(PlainFileTest, TheOwnerRuleDecides) {
  TUNORA_REQUIRE_ROOT();
  const uid_t other = 65534;
  ASSERT_EQ(chown((dir_ / "plain").c_str(), other, other), 0);
  tunora_host::PlainFile refused = OpenPlainFile(folderFd_, "plain", O_RDWR | O_TRUNC, OwnerRule::Own());
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.fault(), FileFault::kWrongOwner);
  EXPECT_EQ(Text("plain"), "plain text");
  EXPECT_FALSE(OpenPlainFile(folderFd_, "plain", O_RDONLY, OwnerRule::OwnOr(other + 1)));
  EXPECT_TRUE(OpenPlainFile(folderFd_, "plain", O_RDONLY, OwnerRule::OwnOr(other)));
  EXPECT_TRUE(OpenPlainFile(folderFd_, "plain", O_RDONLY, OwnerRule::Anyone()));
  // Root's files pass every rule: root could have made the folder anyway.
  EXPECT_TRUE(OwnerRule::Own().Allows(0));
  EXPECT_FALSE(OwnerRule::Own().Allows(other));
}

// Reads and writes come back cut short from pipes, sockets and signals:
// the loops go on until everything is through.
TEST(ReadWriteAll, GoOnAfterShortReadsAndStopAtTheLimit) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    for (int i = 0; i < 50; ++i) {
      std::string piece = std::to_string(i) + ",";
      if (!tunora_host::WriteAll(pipeFds[1], piece)) _exit(1);
      usleep(200);
    }
    _exit(0);
  }
  close(pipeFds[1]);
  std::string text;
  EXPECT_TRUE(tunora_host::ReadAll(pipeFds[0], text, 1000));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  std::string expected;
  for (int i = 0; i < 50; ++i) expected += std::to_string(i) + ",";
  EXPECT_EQ(text, expected);

  TempDir dir;
  std::ofstream(dir / "big") << std::string(70000, 'x');
  int fd = open((dir / "big").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(tunora_host::ReadAll(fd, text, 69999));
  EXPECT_EQ(errno, EFBIG);
  lseek(fd, 0, SEEK_SET);
  EXPECT_TRUE(tunora_host::ReadAll(fd, text, 70000));
  EXPECT_EQ(text.size(), 70000u);
  close(fd);
}

}  // namespace
}  // namespace tunora_test

// The sandbox that tests of the fixed system paths rely on.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "sandbox.h"

namespace {

int CountEntries(const char* path) {
  DIR* dir = opendir(path);
  if (dir == nullptr) return -1;
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") ++count;
  }
  closedir(dir);
  return count;
}

TEST(Sandbox, TmpAndServicesAreFreshAndPrivate) {
  TUNORA_REQUIRE_SANDBOX();
  // Nothing of the machine's /tmp shows through, except the build trees
  // that the sandbox keeps when they lie below /tmp.
  std::string binary = getenv("TUNORA_BINARY_DIR");
  int expected = binary.rfind("/tmp/", 0) == 0 ? 1 : 0;
  EXPECT_EQ(CountEntries("/tmp"), expected);
  EXPECT_EQ(CountEntries("/var/services"), 0);

  struct stat status;
  ASSERT_EQ(stat("/tmp", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 01777u);

  int fd = open("/tmp/tunora_iphone.user", O_CREAT | O_WRONLY | O_EXCL, 0600);
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
  EXPECT_EQ(symlink("/nowhere", "/var/services/music"), 0);
}

TEST(Sandbox, BuildTreeStaysReachable) {
  TUNORA_REQUIRE_SANDBOX();
  struct stat status;
  EXPECT_EQ(stat(getenv("TUNORA_BINARY_DIR"), &status), 0);
  EXPECT_EQ(stat(getenv("TUNORA_SOURCE_DIR"), &status), 0);
}

}  // namespace

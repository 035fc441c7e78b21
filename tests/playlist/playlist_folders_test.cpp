/*
 * Exercises how the playlist folder gets its path, how its base is read from a symbolic link, and
 * how the folder is created as root with a fixed mode and owner. The creation tests call
 * EnsurePlaylistFolder in a child process that has given up its root ids, while the parent stays
 * root, prepares the tree and inspects it afterwards with StatusOf. Ids, umask and injected
 * failures set in the child end with it, so they do not reach the next test.
 */
#include "playlist/playlist_folders.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_checks.h"
#include "privileged_calls.h"
#include "sandbox.h"
#include "syslog_capture.h"

namespace {

using tunora_test::ChildChecks;
using tunora_test::ExpectChildPasses;
using Lines = std::vector<std::string>;

// User and group differ from one another and from the 2002 passed as the folder's owner, so a
// swapped or leftover id shows up in a check.
constexpr uid_t kUser = 1001;
constexpr gid_t kGroup = 1002;

struct Status {
  bool exists;
  mode_t mode;  // type and permission bits
  uid_t owner;
  gid_t group;
};

// Uses stat, which follows links. A failure gives zeros, and owner 0 and group 0 then look like
// root's, so a test has to look at exists or at the mode as well.
Status StatusOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return {false, 0, 0, 0};
  return {true, status.st_mode, status.st_uid, status.st_gid};
}

// The umask can only be read by setting it: it is 0 for a moment, then the second call puts the
// old value back.
mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

TEST(PlaylistPaths, FormatFolderAndFileBelowTheBase) {
  char out[tunora::kPathBufferSize];
  tunora::FormatPlaylistFolder(out, sizeof out, "/volume1/music");
  EXPECT_STREQ(out, "/volume1/music/playlists");
  tunora::FormatPlaylistFile(out, sizeof out, "/volume1/music", "Mix(2)");
  EXPECT_STREQ(out, "/volume1/music/playlists/Mix(2).m3u");
  // Sixteen bytes hold 15 characters and the terminator, and "/volume1/music/" is exactly 8 + 6 +
  // 1 = 15 characters long.
  tunora::FormatPlaylistFile(out, 16, "/volume1/music", "Mix");
  EXPECT_STREQ(out, "/volume1/music/");  // cut to the buffer, terminated
}

TEST(SharedMusicFolder, IsTheLinkTargetAsWritten) {
  TUNORA_REQUIRE_SANDBOX();
  // A relative target with a trailing slash: used as it stands, not resolved.
  ASSERT_EQ(symlink("../volume1/music/", tunora::kSharedMusicLink), 0) << strerror(errno);
  char base[tunora::kPathBufferSize];
  // readlink adds no terminator. With the buffer full of x, a missing one makes the comparison
  // fail instead of passing on zeros that happened to be there.
  memset(base, 'x', sizeof base);
  EXPECT_TRUE(tunora::GetSharedMusicFolder(base));
  EXPECT_STREQ(base, "../volume1/music/");
  // symlink does not overwrite, so a link left here would fail the next test that makes one at
  // this path.
  unlink(tunora::kSharedMusicLink);
}

TEST(SharedMusicFolder, LongestTargetIsKeptWhole) {
  TUNORA_REQUIRE_SANDBOX();
  // One character less than the buffer size, so the target and its terminator fill the buffer
  // exactly. The target need not exist, since symlink only stores the text.
  std::string target(tunora::kPathBufferSize - 1, 'd');
  target[0] = '/';
  ASSERT_EQ(symlink(target.c_str(), tunora::kSharedMusicLink), 0) << strerror(errno);
  char base[tunora::kPathBufferSize];
  EXPECT_TRUE(tunora::GetSharedMusicFolder(base));
  EXPECT_EQ(std::string(base), target);
  unlink(tunora::kSharedMusicLink);
}

TEST(SharedMusicFolder, MissingLinkFailsWithItsPath) {
  TUNORA_REQUIRE_SANDBOX();
  tunora_test::ClearLogs();
  char base[tunora::kPathBufferSize];
  EXPECT_FALSE(tunora::GetSharedMusicFolder(base));
  // TakeLogLines shows N where the message carries a source line number, so edits to the library
  // do not break the expectation.
  EXPECT_EQ(tunora_test::TakeLogLines(), Lines{"tunora_iphone:N Failed to read link of /var/services/music"});
}

// EnsurePlaylistFolder from a process that stepped down to (kUser, kGroup)
// under a narrow umask; `work` runs there and may fill in checks.
void FromSteppedDownProcess(const std::function<void(ChildChecks&)>& work) {
  ExpectChildPasses([&](ChildChecks& check) {
    // Under this mask a mkdir with mode 0777 yields 0777 & ~077 = 0700, so the tests that expect
    // 0777 also prove that the caller's mask has no say.
    umask(077);
    if (!check.True("set up", tunora_test::StepDown(kUser, kGroup))) return;
    work(check);
    // Effective root has to be given back whether the call succeeded or failed, so these checks
    // follow both kinds of work.
    check.Equal("user ids after", tunora_test::UserIds(), "(0, 1001, 0)");
    check.Equal("group ids after", tunora_test::GroupIds(), "(0, 1002, 0)");
    check.Equal("umask after", CurrentUmask(), 077u);
  });
}

TEST(EnsurePlaylistFolder, CreatesTheMissingFolderAsRootWithFixedModeAndOwner) {
  TUNORA_REQUIRE_ROOT();
  tunora_test::TempDir dir;
  const std::string folder = dir / "playlists";
  FromSteppedDownProcess(
      [&](ChildChecks& check) { check.True("ensured", tunora::EnsurePlaylistFolder(folder.c_str(), 2002)); });
  Status status = StatusOf(folder);
  ASSERT_TRUE(status.exists);
  EXPECT_TRUE(S_ISDIR(status.mode));
  // The mask 07777 keeps the setuid, setgid and sticky bits in the comparison, so a stray one
  // fails the test too.
  EXPECT_EQ(status.mode & 07777, 0777u);
  EXPECT_EQ(status.owner, 2002u);
  EXPECT_EQ(status.group, tunora::kPlaylistFolderGroup);
}

TEST(EnsurePlaylistFolder, LeavesWhateverIsThereAlone) {
  TUNORA_REQUIRE_ROOT();
  tunora_test::TempDir dir;
  const std::string folder = dir / "playlists";
  const std::string file = dir / "file/playlists";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir / "file").c_str(), 0755), 0);
  int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0700);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(chmod(folder.c_str(), 0700) | chmod(file.c_str(), 0700), 0);
  tunora_test::ClearLogs();
  FromSteppedDownProcess([&](ChildChecks& check) {
    check.True("existing folder", tunora::EnsurePlaylistFolder(folder.c_str(), 2002));
    check.True("regular file in its place", tunora::EnsurePlaylistFolder(file.c_str(), 2002));
    check.Equal("log", tunora_test::TakeLogLines(), Lines{});
  });
  // Mode 0700 and owner 0 are what the set-up left. Adjusting an entry that already existed would
  // show here as 0777 or 2002.
  for (const std::string& path : {folder, file}) {
    Status status = StatusOf(path);
    EXPECT_EQ(status.mode & 07777, 0700u) << path;
    EXPECT_EQ(status.owner, 0u) << path;
    EXPECT_EQ(status.group, 0u) << path;
  }
  EXPECT_TRUE(S_ISREG(StatusOf(file).mode));
}

TEST(EnsurePlaylistFolder, MissingBaseFailsWithoutMakingParents) {
  TUNORA_REQUIRE_ROOT();
  tunora_test::TempDir dir;
  // The parent "base" does not exist, so a mkdir of this one level fails with ENOENT; the last
  // check shows that no parent was made on the way.
  const std::string folder = dir / "base/playlists";
  tunora_test::ClearLogs();
  FromSteppedDownProcess([&](ChildChecks& check) {
    check.True("failed", !tunora::EnsurePlaylistFolder(folder.c_str(), 2002));
    check.Equal("log", tunora_test::TakeLogLines(),
                Lines{"tunora_iphone:N Failed to create directory " + folder + "."});
  });
  EXPECT_FALSE(StatusOf(dir / "base").exists);
}

TEST(EnsurePlaylistFolder, OwnerChangeFailureIsLoggedAndTheFolderKept) {
  TUNORA_REQUIRE_ROOT();
  tunora_test::TempDir dir;
  const std::string folder = dir / "playlists";
  FromSteppedDownProcess([&](ChildChecks& check) {
    // Covers chown and fchown alike, so the test holds whichever of the two the library uses.
    tunora_test::FailChown(EPERM);
    tunora_test::ClearLogs();
    check.True("ensured", tunora::EnsurePlaylistFolder(folder.c_str(), 2002));
    check.Equal("log", tunora_test::TakeLogLines(),
                Lines{"tunora_iphone:N Failed to chown [" + folder + "] to (2002, 100). " + strerror(EPERM)});
  });
  Status status = StatusOf(folder);
  EXPECT_TRUE(S_ISDIR(status.mode));
  // Still 0777 in spite of the umask 077: a failed owner change must not cost the folder its mode.
  EXPECT_EQ(status.mode & 07777, 0777u);
}

// Whoever owns the base may replace the new folder with a link before its
// mode and owner are set: the link's target must keep its own.
TEST(EnsurePlaylistFolder, NeverFollowsALinkSwappedInForTheNewFolder) {
  TUNORA_REQUIRE_ROOT();
  struct Case {
    const char* target;
    bool folder;
  };
  // The two targets test different things. A file is no folder in any case, but a link to a folder
  // passes a folder check that follows links, so only refusing the link itself keeps "private"
  // unchanged.
  for (const Case& c : {Case{"secret", false}, Case{"private", true}}) {
    SCOPED_TRACE(c.target);
    tunora_test::TempDir dir;
    const std::string folder = dir / "playlists";
    const std::string target = dir / c.target;
    if (c.folder) {
      ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    } else {
      int fd = open(target.c_str(), O_CREAT | O_WRONLY, 0600);
      ASSERT_GE(fd, 0);
      close(fd);
    }
    tunora_test::ClearLogs();
    FromSteppedDownProcess([&](ChildChecks& check) {
      tunora_test::AfterMkdir([&](const char* made) {
        // Runs inside mkdir, before the library sets mode and owner. If rmdir failed, the real
        // folder would stay and "refused" would fail; if symlink failed, the path would be missing
        // and a refusal would prove nothing, hence the abort.
        if (made == folder && rmdir(made) == 0 && symlink(target.c_str(), made) != 0) abort();
      });
      check.True("refused", !tunora::EnsurePlaylistFolder(folder.c_str(), 2002));
      tunora_test::AfterMkdir(nullptr);
      check.Equal("log", tunora_test::TakeLogLines(),
                  Lines{"tunora_iphone:N Failed to create directory " + folder + "."});
    });
    // Read through the target's own path: 0777 or owner 2002 would mean that the link was
    // followed.
    Status status = StatusOf(target);
    EXPECT_EQ(status.mode & 07777, c.folder ? 0700u : 0600u);
    EXPECT_EQ(status.owner, 0u);
    EXPECT_EQ(status.group, 0u);
  }
}

TEST(EnsurePlaylistFolder, FailsUntouchedWhenRootCannotBeHad) {
  TUNORA_REQUIRE_ROOT();
  tunora_test::TempDir dir;
  // Without this the kernel could refuse user 1001 anyway, and a missing folder would not show
  // that the library never tried.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const std::string folder = dir / "playlists";
  ExpectChildPasses([&](ChildChecks& check) {
    // FromSteppedDownProcess does not fit here: it keeps the real and saved ids at 0 and expects
    // them afterwards.
    if (!check.True("set up", tunora_test::DropForGood(kUser, kGroup))) return;
    tunora_test::ClearLogs();
    check.True("failed", !tunora::EnsurePlaylistFolder(folder.c_str(), 2002));
    check.Equal("log", tunora_test::TakeLogLines(),
                Lines{"tunora_iphone:N ERROR: IF_RUN_AS(0, 0)", "tunora_iphone:N Failed to run as root."});
  });
  // Writable for the dropped process, yet nothing was made in its name.
  EXPECT_FALSE(StatusOf(folder).exists);
}

}  // namespace

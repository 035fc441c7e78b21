// What a local user of the appliance can do to playlist edits through the
// playlist folders: a personal one is open to everyone (mode 0777), the
// shared one readable by all. Names there are swapped at will, and any
// folder can be locked with flock by anyone who can read it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sandbox.h"
#include "tunora_sim/admin.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

constexpr char kSessionFile[] = "/tmp/tunora_iphone.user";
constexpr uid_t kLocalUser = 65534;
// Edits while the name is swapped: enough for the old parse by path to
// leak within a run natively; fewer at the emulator's pace.
#ifdef TUNORA_TEST_EMULATED
constexpr int kSwapEdits = 150;
#else
constexpr int kSwapEdits = 400;
#endif

class PlaylistFolderAttacks : public WebTest {
 protected:
  static std::string PersonalFolder() {
    return tunora_sim::FindUser("alice")->spec.personalLibraryFolder + "/playlists";
  }
  static std::string SharedFolder() { return root_ + "/music/shared/playlists"; }
  static std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The session ids of the session file (its third fields).
  static std::vector<std::string> SessionIds() {
    std::vector<std::string> ids;
    std::istringstream lines(Text(kSessionFile));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string field;
      for (int i = 0; i < 3 && std::getline(fields, field, ':'); ++i) {
      }
      if (!field.empty()) ids.push_back(field);
    }
    return ids;
  }
  // A child that works on the folder as the local user kLocalUser (its
  // descriptor opened first: the test's root is private); returns once body
  // has said it is ready by writing 'y' to its descriptor.
  template <typename Body>
  static pid_t AsLocalUser(const std::string& folder, Body body) {
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int ready[2];
    if (folderFd < 0 || pipe(ready) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      if (setresgid(kLocalUser, kLocalUser, kLocalUser) != 0 ||
          setresuid(kLocalUser, kLocalUser, kLocalUser) != 0)
        _exit(1);
      body(folderFd, ready[1]);
      _exit(0);
    }
    close(folderFd);
    close(ready[1]);
    char done = 0;
    bool started = read(ready[0], &done, 1) == 1 && done == 'y';
    close(ready[0]);
    if (!started && child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      return -1;
    }
    return child;
  }
  static void Stop(pid_t child) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
};

// The playlist file is exchanged again and again with a link to the session
// file while the owner edits it: no file of the folder may ever come to hold
// a session id. The playlist has as many entries as the session file has
// lines, so a parse of the wrong file passes any count.
TEST_F(PlaylistFolderAttacks, ALinkSwappedInDuringEditsReadsNoSessions) {
  TUNORA_REQUIRE_ROOT();
  std::string cookie = CookieOf("alice");
  CookieOf("bob");
  CookieOf("admin");
  std::vector<std::string> ids = SessionIds();
  ASSERT_GE(ids.size(), 3u);
  CgiAnswer created = Post("playlist.cgi", "name=Swapped&shared=0", cookie);
  ASSERT_EQ(created.status, 200) << created.body;
  std::string value = ParseJson(created.body)["playlist"].asString();
  std::string add = "1";
  for (size_t i = 1; i < ids.size(); ++i) add += "_VANOSPTR_" + std::string(i % 2 ? "2" : "1");
  ASSERT_EQ(Post("playlist.cgi", "playlist=" + FormEncode(value) + "&add=" + FormEncode(add), cookie).status,
            200);
  std::string folder = PersonalFolder();
  ASSERT_EQ(symlink(kSessionFile, (folder + "/decoy").c_str()), 0);

  pid_t swapper = AsLocalUser(folder, [](int fd, int ready) {
    if (write(ready, "y", 1) != 1) _exit(1);
    for (unsigned i = 0;; ++i) {
      renameat2(fd, "Swapped.m3u", fd, "decoy", RENAME_EXCHANGE);
      // An edit that renamed its new file over the link took it away: lay another.
      struct stat one, other;
      if (i % 64 == 0 && fstatat(fd, "Swapped.m3u", &one, AT_SYMLINK_NOFOLLOW) == 0 &&
          fstatat(fd, "decoy", &other, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(one.st_mode) &&
          !S_ISLNK(other.st_mode) && unlinkat(fd, "decoy", 0) == 0)
        symlinkat(kSessionFile, fd, "decoy");
    }
  });
  ASSERT_GT(swapper, 0);
  int edits = 0, done = 0;
  std::string leaked;
  for (; edits < kSwapEdits && leaked.empty(); ++edits) {
    CgiAnswer answer = Post("playlist.cgi", "playlist=" + FormEncode(value) + "&move=0&to=1", cookie);
    if (answer.status == 200) ++done;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      // The files themselves, never the session file through the link.
      int fd = open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
      if (fd < 0) continue;
      std::string text;
      char chunk[4096];
      for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(got));
      close(fd);
      for (const std::string& id : ids)
        if (text.find(id) != std::string::npos) leaked = entry.path().filename().string();
    }
  }
  Stop(swapper);
  EXPECT_EQ(leaked, "") << "a session id in a playlist file after " << edits << " edits (" << done
                        << " went through)";
  EXPECT_GT(done, 0) << "no edit went through while the name was swapped";
}

// flock works on a read-only descriptor: a local user who locks a playlist
// folder must not hold up the edits of its playlists.
TEST_F(PlaylistFolderAttacks, ALockedFolderDoesNotStallEdits) {
  TUNORA_REQUIRE_ROOT();
  std::string cookie = CookieOf("bob");
  CgiAnswer created = Post("playlist.cgi", "name=Locked&shared=1", cookie);
  ASSERT_EQ(created.status, 200) << created.body;
  std::string shared = ParseJson(created.body)["playlist"].asString();
  chmod(SharedFolder().c_str(), 0755);
  std::string personal =
      ParseJson(Post("playlist.cgi", "name=Locked&shared=0", CookieOf("alice")).body)["playlist"].asString();

  for (const std::string& folder : {SharedFolder(), PersonalFolder()}) {
    pid_t holder = AsLocalUser(folder, [](int fd, int ready) {
      if (flock(fd, LOCK_EX) != 0 || write(ready, "y", 1) != 1) _exit(1);
      pause();
    });
    ASSERT_GT(holder, 0) << folder;
    std::string value = folder == SharedFolder() ? shared : personal;
    std::string user = folder == SharedFolder() ? "bob" : "alice";
    CgiAnswer answer = Post("playlist.cgi", "playlist=" + FormEncode(value) + "&add=1", CookieOf(user));
    Stop(holder);
    EXPECT_EQ(answer.status, 200) << folder << ": " << answer.body;
  }
}

}  // namespace
}  // namespace tunora_test

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "child_checks.h"
#include "platform/system_sdk.h"
#include "playlist/playlist_folders.h"
#include "privileged_calls.h"
#include "sandbox.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"
#include "tunora_sim/admin.h"

namespace {

// Runs after each write of a playlist file by the music library: the moment
// another process could swap the new file.
std::function<void(const char*)> afterWrite;

}  // namespace

// The library binds to this definition of the music library's write; it
// hands the call on to the stand-in's own.
extern "C" int VANOWriteMusicPlaylist(_PLAYLIST_REC* entries, const char* path) {
  using Write = int (*)(_PLAYLIST_REC*, const char*);
  static Write write = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "VANOWriteMusicPlaylist"));
  int result = write(entries, path);
  if (afterWrite) afterWrite(path);
  return result;
}

namespace {

using tunora_test::ChildChecks;
using tunora_test::ExpectChildPasses;
using Lines = std::vector<std::string>;

constexpr uid_t kAlice = 2001;  // personal library enabled
constexpr uid_t kBob = 2002;    // playlists in the preference folder
constexpr mode_t kHostUmask = 027;

bool Exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

void Touch(const std::string& path) {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0) << path << ": " << strerror(errno);
  close(fd);
}

// The names in folder, sorted.
Lines Entries(const std::string& folder) {
  Lines names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string CtimeText(time_t when) {
  char text[64];
  return ctime_r(&when, text);
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

struct Result {
  int result;
  std::string name;
  std::string path;
};

Result Create(const std::string& name, const std::string& user, int shared) {
  Result r{0, name, "unchanged"};
  r.result = IPhoneCreateEmptyPlaylist(r.name, r.path, user, shared);
  return r;
}

// A simulated appliance with alice and bob, the shared music folder behind
// /var/services/music, and a host umask the library must leave alone.
class EmptyPlaylistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TUNORA_REQUIRE_SANDBOX();
    tunora_sim::Initialize(dir_ / "sim");
    tunora_sim::UserSpec user;
    user.name = "alice";
    user.uid = kAlice;
    user.personalLibrary = true;
    tunora_sim::AddUser(user);
    user.name = "bob";
    user.uid = kBob;
    user.personalLibrary = false;
    tunora_sim::AddUser(user);
    ASSERT_EQ(mkdir(Music().c_str(), 0755), 0);
    ASSERT_EQ(symlink(Music().c_str(), tunora::kSharedMusicLink), 0);
    savedUmask_ = umask(kHostUmask);
    tunora_sim::TakeCalls();
    tunora_test::ClearLogs();
  }

  void TearDown() override {
    if (!tunora_test::InSandbox()) return;
    EXPECT_EQ(CurrentUmask(), kHostUmask) << "the host's umask changed";
    umask(savedUmask_);
    unlink(tunora::kSharedMusicLink);
    tunora_sim::ClearFaults();
  }

  std::string Music() const { return dir_ / "music"; }
  std::string AliceLibrary() const { return dir_ / "sim/users/alice/library"; }
  std::string BobPreference() const { return dir_ / "sim/users/bob/preference"; }
  static std::string File(const std::string& base, const std::string& name) {
    return base + "/playlists/" + name + ".m3u";
  }

  tunora_test::TempDir dir_;
  mode_t savedUmask_ = 0;
};

TEST_F(EmptyPlaylistTest, TakesTheFirstFreeNumberedName) {
  struct Case {
    std::vector<std::string> taken;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "Mix"},
      {{"Mix", "Mix(1)"}, "Mix(2)"},
      {{"Mix(1)"}, "Mix"},
      {{"Mix", "Mix(1)", "Mix(2)", "Mix(3)", "Mix(4)", "Mix(5)", "Mix(6)", "Mix(7)", "Mix(8)", "Mix(9)"},
       "Mix(10)"},
      {{"Mix", "Mix(1)", "Mix (2)"}, "Mix(2)"},  // no blank before the number
  };
  ASSERT_EQ(mkdir((BobPreference() + "/playlists").c_str(), 0777), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    nftw((BobPreference() + "/playlists").c_str(),
         [](const char* path, const struct stat*, int type, struct FTW* at) {
           return type == FTW_F && at->level == 1 ? unlink(path) : 0;
         },
         4, FTW_PHYS);
    for (const std::string& name : c.taken) Touch(File(BobPreference(), name));
    Result r = Create("Mix", "bob", 0);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.name, c.expected);
    EXPECT_EQ(r.path, File(BobPreference(), c.expected));
    EXPECT_TRUE(Exists(r.path));
  }
}

TEST_F(EmptyPlaylistTest, SharedPlaylistGoesBelowTheLinkAndIsRegistered) {
  Result r = Create("Road Trip", "alice", 1);
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.name, "Road Trip");
  EXPECT_EQ(r.path, File(Music(), "Road Trip"));

  // The folder is the requesting user's, with group 100, as a personal one.
  struct stat folder;
  ASSERT_EQ(stat((Music() + "/playlists").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0777u);
  EXPECT_EQ(folder.st_uid, kAlice);
  EXPECT_EQ(folder.st_gid, 100u);

  struct stat file;
  ASSERT_EQ(stat(r.path.c_str(), &file), 0);
  std::vector<tunora_sim::Registration> saved = tunora_sim::ListRegistrations();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].store, "shared");
  EXPECT_EQ(saved[0].path, r.path);
  EXPECT_EQ(saved[0].title, "Road Trip");
  EXPECT_EQ(saved[0].type, "playlists");
  EXPECT_EQ(saved[0].fileSize, static_cast<int64_t>(file.st_size));
  EXPECT_EQ(saved[0].ctime, CtimeText(file.st_ctime));
  EXPECT_EQ(saved[0].mtime, CtimeText(file.st_mtime));
  EXPECT_EQ(tunora_sim::TakeCalls(),
            Lines({"GetUserIdFromName(alice)", "VANOWriteMusicPlaylist(null, " + r.path + ")",
                   "VANOPlaylistDBSave(rec)"}));
}

TEST_F(EmptyPlaylistTest, PersonalLibraryPlaylistIsRegisteredThere) {
  Result r = Create("Mine", "alice", 0);
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.path, File(AliceLibrary(), "Mine"));
  std::vector<tunora_sim::Registration> saved = tunora_sim::ListRegistrations();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].store, "personal");
  EXPECT_EQ(saved[0].kind, 3);
  EXPECT_EQ(saved[0].uid, kAlice);
  EXPECT_EQ(saved[0].path, r.path);
  EXPECT_EQ(saved[0].title, "Mine");
  EXPECT_EQ(saved[0].type, "playlists");
  EXPECT_FALSE(saved[0].ctime.empty());
}

TEST_F(EmptyPlaylistTest, PreferenceFolderPlaylistIsNotRegistered) {
  Result r = Create("Mine", "bob", 0);
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.path, File(BobPreference(), "Mine"));
  EXPECT_TRUE(Exists(r.path));
  EXPECT_TRUE(tunora_sim::ListRegistrations().empty());
}

TEST_F(EmptyPlaylistTest, LongNameIsKeptWholeUpToWhatTheFileSystemTakes) {
  // 251 characters and ".m3u" fill a file name of 255 bytes, the most a
  // file system takes; the title holds it whole.
  const std::string longest(251, 'n');
  Result r = Create(longest, "alice", 1);
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.name, longest);
  EXPECT_EQ(r.path, File(Music(), longest));
  std::vector<tunora_sim::Registration> saved = tunora_sim::ListRegistrations();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].title, longest);

  // One more cannot be created: refused with the path, nothing left behind.
  const std::string tooLong(252, 'n');
  tunora_test::ClearLogs();
  r = Create(tooLong, "alice", 1);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.path, "unchanged");
  EXPECT_EQ(tunora_test::TakeLogLines(),
            Lines{"tunora_iphone:N Failed to create playlist " + File(Music(), tooLong)});
  EXPECT_FALSE(Exists(File(Music(), tooLong)));
  EXPECT_EQ(tunora_sim::ListRegistrations().size(), 1u);
}

TEST_F(EmptyPlaylistTest, FailedRegistrationKeepsTheFileAndTheParameters) {
  tunora_sim::SetFault("VANOPlaylistDBSave", -1);
  Result r = Create("Mix", "alice", 1);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.name, "Mix");
  EXPECT_EQ(r.path, "unchanged");
  EXPECT_TRUE(Exists(File(Music(), "Mix")));
  EXPECT_EQ(tunora_test::TakeLogLines(), Lines{});

  tunora_sim::ClearFault("VANOPlaylistDBSave");
  r = Create("Mix", "alice", 1);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.name, "Mix(1)");
}

TEST_F(EmptyPlaylistTest, SlashAnywhereInTheNameTouchesNothing) {
  for (const char* name : {"/Mix", "a/b", "Mix/", "/"}) {
    SCOPED_TRACE(name);
    Result r = Create(name, "alice", 1);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.name, name);
    EXPECT_EQ(r.path, "unchanged");
  }
  EXPECT_EQ(tunora_sim::TakeCalls(), Lines{});
  EXPECT_FALSE(Exists(Music() + "/playlists"));
}

TEST_F(EmptyPlaylistTest, MissingBaseFailsWithItsReason) {
  struct Case {
    const char* user;
    int shared;
    const char* fault;  // operation made to fail, or null for a missing link
    int faultResult;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"alice", 1, nullptr, 0, "tunora_iphone:N Failed to read link of /var/services/music"},
      {"alice", 0, "AudioFile::GetPersonalLibraryFolderPath", 0,
       "tunora_iphone:N Failed to get personal library folder of user [alice]"},
      {"bob", 0, "VANOUserPreferenceDirGet", -1,
       "tunora_iphone:N Failed to get personal preference directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    if (c.fault != nullptr) {
      tunora_sim::SetFault(c.fault, c.faultResult);
    } else {
      unlink(tunora::kSharedMusicLink);
    }
    Result r = Create("Mix", c.user, c.shared);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.name, "Mix");
    EXPECT_EQ(r.path, "unchanged");
    EXPECT_EQ(tunora_test::TakeLogLines(), Lines{c.message});
    tunora_sim::ClearFaults();
  }
  EXPECT_FALSE(Exists(Music() + "/playlists"));
  EXPECT_FALSE(Exists(AliceLibrary() + "/playlists"));
  EXPECT_FALSE(Exists(BobPreference() + "/playlists"));
}

TEST_F(EmptyPlaylistTest, FailedWriteIsLoggedWithThePath) {
  // Once by the music library, once because a plain file holds the folder's place.
  tunora_sim::SetFault("VANOWriteMusicPlaylist", -1);
  Result r = Create("Mix", "alice", 1);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.path, "unchanged");
  EXPECT_EQ(tunora_test::TakeLogLines(),
            Lines{"tunora_iphone:N Failed to create playlist " + File(Music(), "Mix")});
  EXPECT_EQ(Entries(Music() + "/playlists"), Lines{});  // the folder stays, empty
  tunora_sim::ClearFaults();

  Touch(AliceLibrary() + "/playlists");
  r = Create("Mix", "alice", 0);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(tunora_test::TakeLogLines(),
            Lines{"tunora_iphone:N Failed to create playlist " + File(AliceLibrary(), "Mix")});
  EXPECT_TRUE(tunora_sim::ListRegistrations().empty());
}

// Nested folders below root whose path is exactly length characters long.
std::string MakeDeepBase(const std::string& root, size_t length) {
  std::string base = root;
  while (base.size() < length) {
    size_t left = length - base.size();
    size_t part = std::min<size_t>(200, left - 1);  // each folder costs its length and a '/'
    if (left - (part + 1) == 1) --part;             // never leave room for a bare '/'
    base += "/" + std::string(part, 'd');
    if (mkdir(base.c_str(), 0755) != 0) ADD_FAILURE() << strerror(errno);
  }
  return base;
}

// A path cut to fit its buffer names another file: never created, and a
// name whose whole path cannot fit makes no folder either.
TEST_F(EmptyPlaylistTest, PathThatDoesNotFitIsRefusedBeforeAnythingIsMade) {
  struct Case {
    const char* what;
    size_t cutAfter;  // characters of "/playlists/Mix.m3u" that fit
    bool folderThere;
    bool mixThere;
    int result;
  };
  const std::string tail = "/playlists/Mix.m3u";
  const std::vector<Case> cases = {
      {"cut inside .m3u", tail.size() - 2, false, false, 0},
      {"fits exactly", tail.size(), true, false, 1},
      {"the name fits, its number does not", tail.size(), true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tunora_test::TempDir root;
    std::string base = MakeDeepBase(root.path(), tunora::kPathBufferSize - 1 - c.cutAfter);
    if (c.folderThere) {
      ASSERT_EQ(mkdir((base + "/playlists").c_str(), 0777), 0);
    }
    if (c.mixThere) Touch(File(base, "Mix"));
    tunora_sim::UserSpec bob = tunora_sim::FindUser("bob")->spec;
    bob.preferenceFolder = base;
    tunora_sim::UpdateUser(bob);
    tunora_test::ClearLogs();

    Result r = Create("Mix", "bob", 0);
    EXPECT_EQ(r.result, c.result);
    Lines logs = tunora_test::TakeLogLines();
    if (c.result == 1) {
      EXPECT_EQ(r.path, File(base, "Mix"));
      EXPECT_TRUE(Exists(r.path));
      EXPECT_EQ(logs, Lines{});
      continue;
    }
    EXPECT_EQ(r.path, "unchanged");
    EXPECT_EQ(Exists(base + "/playlists"), c.folderThere);
    if (c.folderThere) {
      EXPECT_EQ(Entries(base + "/playlists"), Lines{"Mix.m3u"});
    }
    // The log line itself is cut by the capture's buffer; its start is enough.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].rfind("tunora_iphone:N Failed to create playlist " + root.path() + "/ddd", 0), 0u)
        << logs[0];
  }
}

// A link swapped in for the new file must not lend it the size and times of
// its target (a file the caller may not even read).
TEST_F(EmptyPlaylistTest, RegistrationNeverFollowsALinkSwappedInForTheFile) {
  const std::string secret = dir_ / "secret";
  {
    int fd = open(secret.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, std::string(5000, 's').data(), 5000), 5000);
    close(fd);
  }
  afterWrite = [&](const char* path) {
    if (unlink(path) != 0 || symlink(secret.c_str(), path) != 0) ADD_FAILURE() << strerror(errno);
  };
  Result r = Create("Mix", "alice", 1);
  afterWrite = nullptr;
  EXPECT_EQ(r.result, 1);
  std::vector<tunora_sim::Registration> saved = tunora_sim::ListRegistrations();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].fileSize, 0);
  EXPECT_EQ(saved[0].mtime, "");
}

// Hands the whole temporary tree to a web-server account, so that a CGI
// stepped down to it can reach the simulator's database.
void GiveTreeTo(const std::string& root, uid_t uid, gid_t gid) {
  static uid_t owner;
  static gid_t group;
  owner = uid;
  group = gid;
  nftw(
      root.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) { return lchown(path, owner, group); }, 16,
      FTW_PHYS);
}

constexpr uid_t kWebUser = 3001;
constexpr gid_t kWebGroup = 3002;

TEST_F(EmptyPlaylistTest, SteppedDownCgiWritesAsItselfAndFoldersAsRoot) {
  GiveTreeTo(dir_.path(), kWebUser, kWebGroup);
  ASSERT_EQ(chown(Music().c_str(), 0, 0), 0);  // only root may make its playlist folder
  ExpectChildPasses([&](ChildChecks& check) {
    if (!check.True("set up", tunora_test::StepDown(kWebUser, kWebGroup))) return;
    Result r = Create("Mix", "alice", 1);
    check.Equal("result", r.result, 1);
    check.Equal("user ids after", tunora_test::UserIds(), "(0, 3001, 0)");
    check.Equal("group ids after", tunora_test::GroupIds(), "(0, 3002, 0)");
    check.Equal("umask after", CurrentUmask(), kHostUmask);
  });
  struct stat folder, file;
  ASSERT_EQ(stat((Music() + "/playlists").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_uid, kAlice);
  ASSERT_EQ(stat(File(Music(), "Mix").c_str(), &file), 0);
  EXPECT_EQ(file.st_uid, kWebUser);  // written with the caller's ids
  EXPECT_EQ(tunora_sim::ListRegistrations().size(), 1u);
}

TEST_F(EmptyPlaylistTest, SwitchFailureAtEachGuardedStepFails) {
  // From a stepped-down process every guard makes three calls on the way in
  // and two on the way out; n fails the first call of one guard.
  struct Case {
    int failingCall;
    const char* step;
    bool written;
  };
  const std::vector<Case> cases = {
      {1, "playlist folder", false},
      {6, "free-name search", false},
      {11, "file status", true},
  };
  GiveTreeTo(dir_.path(), kWebUser, kWebGroup);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    ExpectChildPasses([&](ChildChecks& check) {
      if (!check.True("set up", tunora_test::StepDown(kWebUser, kWebGroup))) return;
      tunora_test::FailIdCall(c.failingCall);
      tunora_test::ClearLogs();
      Result r = Create("Mix", "alice", 1);
      check.Equal("result", r.result, 0);
      check.Equal("name", r.name, "Mix");
      check.Equal("path", r.path, "unchanged");
      check.Equal("log", tunora_test::TakeLogLines(),
                  Lines{"tunora_iphone:N ERROR: IF_RUN_AS(0, 0)", "tunora_iphone:N Failed to run as root."});
      check.Equal("user ids after", tunora_test::UserIds(), "(0, 3001, 0)");
    });
    EXPECT_EQ(Exists(File(Music(), "Mix")), c.written);
    EXPECT_TRUE(tunora_sim::ListRegistrations().empty());
    unlink(File(Music(), "Mix").c_str());
  }
}

}  // namespace

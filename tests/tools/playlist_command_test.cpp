// create-playlist through the real binary. Shared playlists live behind the
// fixed link /var/services/music, so this runs in the sandbox.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "demo_appliance_fixture.h"
#include "run_tool.h"

namespace {

using tunora_test::RunTool;

// Creates playlists through the tool and checks the reported name and path as well as the file on
// disk. Personal playlists go to the user's preference folder, shared ones to the folder the music
// link points to. The tests share that one link, so a test that makes it must also remove it.
class ToolPlaylist : public tunora_test::DemoApplianceTest {
 protected:
  void SetUp() override {
    // The skip returns from SetUp, so outside the sandbox nothing is seeded.
    TUNORA_REQUIRE_SANDBOX();
    DemoApplianceTest::SetUp();
  }
};

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

TEST_F(ToolPlaylist, TakenNamesGetTheNextNumber) {
  std::string folder = tunora_sim::FindUser("bob")->spec.preferenceFolder + "/playlists/";
  auto first = RunTool({"--json", "create-playlist", "Mix", "bob"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.Json()["name"].asString(), "Mix");
  EXPECT_EQ(first.Json()["path"].asString(), folder + "Mix.m3u");

  // The same name again: Mix is taken by the first run, so this one must get Mix(1).
  auto second = RunTool({"create-playlist", "Mix", "bob"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_NE(second.out.find("created personal playlist \"Mix(1)\" for bob"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("path: " + folder + "Mix(1).m3u"), std::string::npos) << second.out;
  EXPECT_TRUE(Exists(folder + "Mix(1).m3u"));
}

TEST_F(ToolPlaylist, SharedPlaylistGoesBelowTheSharedMusicLink) {
  std::string music = root_ / "shared-music";
  ASSERT_EQ(mkdir(music.c_str(), 0755), 0);
  ASSERT_EQ(symlink(music.c_str(), "/var/services/music"), 0);
  auto run = RunTool({"--json", "create-playlist", "--shared", "Party", "alice"});
  // Removed before the first check, because a failing ASSERT leaves the test at once and the link
  // would remain for the test that relies on its absence.
  unlink("/var/services/music");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.Json()["kind"].asString(), "shared");
  // The path reported is the link's target, not the link.
  EXPECT_EQ(run.Json()["path"].asString(), music + "/playlists/Party.m3u");
  EXPECT_TRUE(Exists(music + "/playlists/Party.m3u"));
}

TEST_F(ToolPlaylist, FailuresLeaveNothingBehind) {
  auto slash = RunTool({"--json", "create-playlist", "a/b", "bob"});
  EXPECT_EQ(slash.exitCode, 1);
  // A refused name gives result 0 and a null path.
  EXPECT_EQ(slash.Json()["result"].asInt(), 0);
  EXPECT_TRUE(slash.Json()["path"].isNull());

  // No shared music link in the sandbox's empty /var/services.
  auto noLink = RunTool({"-v", "create-playlist", "--shared", "Party", "alice"});
  EXPECT_EQ(noLink.exitCode, 1);
  EXPECT_NE(noLink.out.find("no shared playlist created for alice"), std::string::npos) << noLink.out;
  EXPECT_NE(noLink.err.find("Failed to read link of /var/services/music"), std::string::npos) << noLink.err;
}

}  // namespace

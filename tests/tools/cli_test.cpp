// The command line itself: subcommands, help, usage errors, JSON, tables.
#include <gtest/gtest.h>

#include "run_tool.h"

namespace {

using tunora_test::RunTool;

// Runs the tool as a child process and checks its exit code and both output streams. A usage error
// exits with 2: in text mode it leaves standard output empty and explains itself on standard
// error, while with --json the explanation moves to standard output. The menu tests then compare
// the printed tables with known rows, as text and as JSON.
TEST(ToolCli, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> wrong = {
      {}, {"no-such-command"}, {"menu", "surplus"}, {"--no-such-option", "menu"}};
  for (const auto& args : wrong) {
    auto run = RunTool(args);
    EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(args);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_FALSE(run.err.empty());
  }
}

// A script that asked for JSON can parse every answer, a usage error too.
TEST(ToolCli, JsonUsageErrorsAreJsonToo) {
  // The flag stands before, between and after the other arguments, since it must take effect even
  // when parsing fails at another one. The last case has a frame count that is no number.
  const std::vector<std::vector<std::string>> wrong = {{"--json"},
                                                       {"--json", "check"},
                                                       {"check", "--json"},
                                                       {"--json", "--no-such-option", "menu"},
                                                       {"menu", "--json", "--no-such-option"},
                                                       {"--json", "menu", "surplus"},
                                                       {"--json", "seek", "song.mp3", "many"}};
  for (const auto& args : wrong) {
    SCOPED_TRACE(testing::PrintToString(args));
    auto run = RunTool(args);
    EXPECT_EQ(run.exitCode, 2);
    // Json() itself records a failure when the output does not parse.
    Json::Value json = run.Json();
    EXPECT_EQ(json["exitCode"], 2);
    EXPECT_EQ(json["ok"], false);
    EXPECT_TRUE(json["error"].isString() && !json["error"].asString().empty()) << run.out;
    EXPECT_EQ(run.err, "");
  }
  // Help is no error: it exits with 0, and its text is wrapped in JSON as well.
  auto help = RunTool({"--json", "seek", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.Json()["help"].asString().find("tunora seek"), std::string::npos) << help.out;
}

TEST(ToolCli, HelpForTheToolAndEachSubcommand) {
  auto top = RunTool({"--help"});
  EXPECT_EQ(top.exitCode, 0);
  for (const char* command : {"menu"}) {
    EXPECT_NE(top.out.find(command), std::string::npos) << command;
    auto help = RunTool({command, "--help"});
    EXPECT_EQ(help.exitCode, 0) << command;
    EXPECT_NE(help.out.find(std::string("tunora ") + command), std::string::npos) << help.out;
  }
}

TEST(ToolMenu, TextListsBothTablesInOrder) {
  auto run = RunTool({"menu"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  size_t all = run.out.find("musiclib_music_all");
  size_t latest = run.out.find("musiclib_music_latestalbum");
  size_t shoutcast = run.out.find("inetradio_sc");
  size_t favorite = run.out.find("inetradio_favorite");
  // find returns npos, the largest size_t, for a missing id. A missing id among the first three
  // breaks the comparison with its successor; a missing last one would pass as greater, so it
  // needs the check of its own below.
  EXPECT_LT(all, latest);
  EXPECT_LT(latest, shoutcast);
  EXPECT_LT(shoutcast, favorite);
  EXPECT_NE(favorite, std::string::npos);
}

TEST(ToolMenu, JsonHoldsEveryRowWithItsFourColumns) {
  auto run = RunTool({"--json", "menu"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Json::Value json = run.Json();
  EXPECT_TRUE(json["ok"].asBool());
  // Fatal checks, so that the rows picked by index below are known to exist.
  ASSERT_EQ(json["rootMenu"].size(), 8u);
  ASSERT_EQ(json["radioMenu"].size(), 3u);
  // One row from the middle stands for the four columns; its values differ from each other, so
  // swapped columns would show.
  const Json::Value& genre = json["rootMenu"][5];
  EXPECT_EQ(genre["id"].asString(), "musiclib_music_genre");
  EXPECT_EQ(genre["label"].asString(), "class_music_genre");
  EXPECT_EQ(genre["icon"].asString(), "icon_icon_genre_96.png");
  EXPECT_EQ(genre["image"].asString(), "3rdparty/Tunora/images/_1x/icon_genre_96.png");
  EXPECT_EQ(json["radioMenu"][2]["id"].asString(), "inetradio_favorite");
}

TEST(ToolCli, JsonFlagAlsoAfterTheSubcommand) {
  auto run = RunTool({"menu", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.Json()["radioMenu"][0]["id"].asString(), "inetradio_sc");
}

}  // namespace

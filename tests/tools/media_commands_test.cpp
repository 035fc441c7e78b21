// resolve and local through the real binary, on the demo appliance.
#include <gtest/gtest.h>

#include "demo_appliance_fixture.h"
#include "run_tool.h"

namespace {

using tunora_test::RunTool;

// Feeds song ids, personal ids, radio stations and playlist entries to the two commands and
// compares the records with the songs the fixture listed after seeding. The tool runs as a child
// process on the same simulator root, so data and faults set up here reach it. The expected
// titles, paths and ids come from those lists, while the stations are spelled out.
class ToolMedia : public tunora_test::DemoApplianceTest {};

constexpr char kCover[] = "3rdparty/Tunora/webUI/getcover.cgi/ebdart/";

TEST_F(ToolMedia, ResolveMixedQueueKeepsTheClientsOrder) {
  // Names one entry of the playlist Road trip; the trailing 1 is its position, counted from 0,
  // hence the second entry.
  const std::string entry =
      "PLSID_VANOPLSSPTR_Road trip_VANOPLSSPTR_0_VANOPLSSPTR_yes_VANOPLSSPTR_0_VANOPLSSPTR_0_VANOPLSSPTR_1";
  auto run = RunTool({"--json", "resolve", "alice", Id(shared_[0]), "PersonalLibrary_" + Id(personal_[1]),
                      "no-such-id", "inetradio_favorite 0", Id(shared_[2]), entry});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Json::Value records = run.Json()["records"];
  // Six arguments give five records, so the records after the unknown id sit one place lower than
  // their arguments.
  ASSERT_EQ(records.size(), 5u) << run.out;  // the unknown id yields none
  EXPECT_EQ(records[0]["title"].asString(), shared_[0].title);
  EXPECT_EQ(records[0]["path"].asString(), shared_[0].path);
  EXPECT_EQ(records[0]["cover"].asString(), kCover + Id(shared_[0]) + ".jpg");
  EXPECT_EQ(records[1]["title"].asString(), personal_[1].title);
  EXPECT_EQ(records[2]["path"].asString(), "http://radio.example.org/harbour");
  EXPECT_EQ(records[2]["title"].asString(), "Harbour Radio");
  EXPECT_EQ(records[2]["bitrate"].asUInt(), 192u);
  // A station has no song id and reports 0.
  EXPECT_EQ(records[2]["id"].asUInt(), 0u);
  EXPECT_EQ(records[2]["cover"].asString(), "3rdparty/Tunora/images/iphone/thumb_inetradio.png");
  EXPECT_EQ(records[3]["title"].asString(), shared_[2].title);
  EXPECT_EQ(records[4]["title"].asString(), shared_[3].title) << "second entry of Road trip";
}

TEST_F(ToolMedia, ResolveTextShowsEveryField) {
  // Both ids travel in one argument, separated by a comma and a blank; the numbering of the
  // records continues across them.
  auto run = RunTool({"resolve", "alice", Id(shared_[1]) + ", inetradio_userdefined 1"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const std::string& expected : std::vector<std::string>{
           "1. song " + Id(shared_[1]) + ": " + shared_[1].title, "path:     " + shared_[1].path,
           "cover:    " + std::string(kCover) + Id(shared_[1]) + ".jpg", "2. item (id 0): Okto Ambient",
           "bit rate: 96", std::string("2 records")})
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
}

TEST_F(ToolMedia, LocalListsOneRecordPerId) {
  // The empty item between the two commas yields no record, and the order asked for is kept:
  // shared_[2] comes before shared_[0].
  auto run = RunTool({"--json", "local", "shared", "alice", Id(shared_[2]) + ",, " + Id(shared_[0])});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Json::Value json = run.Json();
  EXPECT_EQ(json["library"].asString(), "actual_shared");
  ASSERT_EQ(json["records"].size(), 2u);
  EXPECT_EQ(json["records"][0]["id"].asUInt(), *shared_[2].id);
  EXPECT_EQ(json["records"][1]["id"].asUInt(), *shared_[0].id);

  auto personal = RunTool({"--json", "local", "personal", "alice", Id(personal_[0])});
  ASSERT_EQ(personal.exitCode, 0) << personal.err;
  EXPECT_EQ(personal.Json()["records"][0]["title"].asString(), personal_[0].title);
}

TEST_F(ToolMedia, DatabaseFailureFailsBothCommands) {
  // The fault makes the lookup of songs by id fail in the child too; TearDown clears it.
  tunora_sim::SetFault("VANOMusicListGetByID", 1);
  auto resolve = RunTool({"-v", "--json", "resolve", "alice", Id(shared_[0])});
  EXPECT_EQ(resolve.exitCode, 1);
  EXPECT_FALSE(resolve.Json()["ok"].asBool());
  // A failure still answers with JSON, with ok false and no records.
  EXPECT_EQ(resolve.Json()["records"].size(), 0u);
  EXPECT_NE(resolve.err.find("get shared local media list failed."), std::string::npos) << resolve.err;

  // Without -v the tool's own error must still name the call that failed.
  auto local = RunTool({"local", "shared", "alice", Id(shared_[0])});
  EXPECT_EQ(local.exitCode, 1);
  EXPECT_NE(local.err.find("GetMediaListFromLocalIDList failed"), std::string::npos) << local.err;
}

}  // namespace

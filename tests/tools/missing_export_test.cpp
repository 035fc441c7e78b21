// The tool against a library that lacks the exported functions: it loads,
// the menu still prints, and each command fails alone with exit code 3,
// naming the export it needs.
#include <gtest/gtest.h>

#include "run_tool.h"

namespace {

using tunora_test::RunTool;
using tunora_test::ToolInput;

// Points the loader at a substitute library through LD_LIBRARY_PATH and runs the commands against
// it. A missing function must stop just the command that needs it, with its own exit code, and not
// the start of the tool.
ToolInput WithTablesOnlyLibrary() {
  ToolInput input;
  input.env.emplace_back("LD_LIBRARY_PATH", TUNORA_TABLES_ONLY_LIBRARY_DIR);
  // Input for the login case, which would otherwise meet an empty standard input.
  input.stdinText = "password\n";
  return input;
}

TEST(ToolMissingExport, TheMenuStillPrints) {
  auto run = RunTool({"--json", "menu"}, WithTablesOnlyLibrary());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Json::Value json = run.Json();
  // The single row proves that the substitute was loaded: the regular root menu has eight.
  ASSERT_EQ(json["rootMenu"].size(), 1u);
  EXPECT_EQ(json["rootMenu"][0]["id"].asString(), "only_row");
}

TEST(ToolMissingExport, EachCommandNamesTheExportItNeeds) {
  // The arguments are well formed, so that exit code 3 cannot be confused with the 2 of a usage
  // error.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"login", "alice"}, "TunoraIphoneLogin"},
      {{"check", "0123456789abc"}, "TunoraIphoneIsAuthorized"},
      {{"logout", "0123456789abc"}, "TunoraIphoneLogout"},
      {{"resolve", "alice", "1"}, "GetMediaListFromMixedIDList"},
      {{"local", "shared", "alice", "1"}, "GetMediaListFromLocalIDList"},
      {{"create-playlist", "Road mix", "alice"}, "IPhoneCreateEmptyPlaylist"},
      {{"seek", "/dev/null", "1"}, "GetSeekOffset"},
      {{"frames", "/dev/null"}, "ParseMPEG"},
  };
  for (const auto& [args, symbol] : cases) {
    auto run = RunTool(args, WithTablesOnlyLibrary());
    EXPECT_EQ(run.exitCode, 3) << testing::PrintToString(args) << run.err;
    EXPECT_NE(run.err.find("does not export " + symbol), std::string::npos)
        << testing::PrintToString(args) << ": " << run.err;
  }
}

}  // namespace

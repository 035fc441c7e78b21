// tunora demo runs the whole mobile session to its end, in its own private
// namespace: this test runs it outside the sandbox on purpose and checks
// that the machine's /tmp is left as it was.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "run_tool.h"

namespace {

using tunora_test::RunTool;

// What the demo would leave in /tmp if it ran there: the session file, its
// lock and the demo appliance's root, each with its change time.
std::set<std::string> DemoTraces() {
  std::set<std::string> traces;
  DIR* dir = opendir("/tmp");
  if (dir == nullptr) return traces;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.rfind("tunora_iphone.user", 0) != 0 && name.rfind("tunora-demo.", 0) != 0) continue;
    struct stat info;
    if (stat(("/tmp/" + name).c_str(), &info) == 0)
      name += " " + std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
    traces.insert(name);
  }
  closedir(dir);
  return traces;
}

void SkipWithoutNamespace(const tunora_test::ToolRun& run) {
  if (run.exitCode == 3 && run.err.find("private mount namespace") != std::string::npos)
    GTEST_SKIP() << run.err;
}

TEST(ToolDemo, RunsTheWholeSessionAndLeavesTheMachinesTmpAlone) {
  std::set<std::string> before = DemoTraces();
  auto run = RunTool({"demo"});
  SkipWithoutNamespace(run);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // The steps in the order of a phone's session, each with its result.
  const char* const milestones[] = {"seed a demo appliance",
                                    "Set-Cookie: id=",
                                    "result 1 (accepted, session created)",
                                    "user alice, user",
                                    "musiclib_music_all",
                                    "inetradio_favorite",
                                    "Harbour Radio",
                                    "offset after 100 frames",
                                    "\"New playlist\"",
                                    "\"New playlist(1)\"",
                                    "logged out",
                                    "not authorized",
                                    "refused, as it should be",
                                    "all 10 steps went as expected"};
  size_t at = 0;
  for (const char* milestone : milestones) {
    size_t found = run.out.find(milestone, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << milestone << "\n"
                                        << run.out;
    at = found;
  }
  EXPECT_EQ(DemoTraces(), before) << "the demo wrote to the machine's /tmp";
}

TEST(ToolDemo, JsonReportsEveryStep) {
  auto run = RunTool({"--json", "demo"});
  SkipWithoutNamespace(run);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Json::Value json = run.Json();
  EXPECT_TRUE(json["ok"].asBool());
  ASSERT_GE(json["steps"].size(), 10u);
  for (const Json::Value& step : json["steps"])
    EXPECT_TRUE(step["asExpected"].asBool()) << step["title"].asString();
  const Json::Value& last = json["steps"][json["steps"].size() - 1];
  EXPECT_EQ(last["expected"].asString(), "failure");
  EXPECT_EQ(last["report"]["result"].asInt(), -4);
}

TEST(ToolDemo, SaysWhatItNeedsWithoutAnyNamespace) {
  // Root of a user namespace that may create no further one, stripped of
  // every capability: neither way to a private /tmp is open.
  const std::string script =
      "echo 0 > /proc/sys/user/max_user_namespaces || exit 77; "
      "exec setpriv --inh-caps=-all --bounding-set=-all \"$0\" demo";
  auto run = tunora_test::RunProgram(
      {"unshare", "--user", "--map-root-user", "sh", "-c", script, tunora_test::ToolPath()});
  if (run.exitCode == 77 || run.err.find("unshare failed") != std::string::npos)
    GTEST_SKIP() << "cannot build the locked-down namespace here: " << run.err;
  EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_NE(run.err.find("needs a private mount namespace"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("run it as root, or allow unprivileged user namespaces"), std::string::npos)
      << run.err;
}

}  // namespace

// demo: the typical mobile session, from login to logout, on a freshly
// seeded demo appliance, each step shown as the host sees it.
#include <stdio.h>
#include <stdlib.h>

#include <functional>

#include "tools/client_address.h"
#include "tools/commands.h"
#include "tools/demo_appliance.h"
#include "tools/private_mounts/private_mounts.h"
#include "tunora_iphone.h"

namespace tunora_tool {
namespace {

// The phone's address in the demo: a documentation address.
constexpr char kDemoClientAddress[] = "192.0.2.10";

// Runs the steps in order and keeps the tally. In text mode each step is printed as it happens; in
// JSON mode nothing is printed until Finish writes one document with all the entries.
class DemoSteps {
 public:
  explicit DemoSteps(bool asJson) : asJson_(asJson) {}

  // Runs one step, shows what it did, and tells whether it went as expected.
  Report Run(const std::string& title, bool expectSuccess, const std::function<Report()>& step) {
    ++number_;
    if (!asJson_) {
      printf("\n[%d] %s\n", number_, title.c_str());
      // Flushed before the step runs, so its title is already out if the step blocks or ends the
      // process.
      fflush(stdout);
    }
    Report report = step();
    // A step that should be refused counts as expected when its report is not ok: false == false.
    bool asExpected = report.ok() == expectSuccess;
    if (!asExpected) ++unexpected_;
    Json::Value entry{Json::objectValue};
    entry["step"] = number_;
    entry["title"] = title;
    entry["expected"] = expectSuccess ? "success" : "failure";
    entry["asExpected"] = asExpected;
    entry["report"] = report.json;
    if (!report.problem.empty()) entry["problem"] = report.problem;
    steps_.append(entry);
    if (!asJson_) Show(report, expectSuccess, asExpected);
    return report;
  }

  // The exit code depends on surprises alone, so the refused check at the end of the demo does not
  // make it fail. If seeding fails, the run ends here with 1 of 1 steps not as expected.
  int Finish(const std::string& isolation) {
    bool ok = unexpected_ == 0;
    if (asJson_) {
      Json::Value out{Json::objectValue};
      out["isolation"] = isolation;
      out["steps"] = steps_;
      out["ok"] = ok;
      out["exitCode"] = ok ? kExitOk : kExitFailed;
      fputs(JsonText(out).c_str(), stdout);
    } else if (ok) {
      printf("\ndemo finished: all %d steps went as expected\n", number_);
    } else {
      printf("\ndemo finished: %d of %d steps did not go as expected\n", unexpected_, number_);
    }
    fflush(stdout);
    return ok ? kExitOk : kExitFailed;
  }

 private:
  static void Show(const Report& report, bool expectSuccess, bool asExpected) {
    size_t start = 0;
    // Indents the text line by line. The last line needs no newline, and a closing newline adds no
    // blank line: for "a\n" start becomes 2, the size, and the loop ends.
    while (start < report.text.size()) {
      size_t end = report.text.find('\n', start);
      if (end == std::string::npos) end = report.text.size();
      printf("    %s\n", report.text.substr(start, end - start).c_str());
      start = end + 1;
    }
    if (!report.problem.empty()) printf("    (%s)\n", report.problem.c_str());
    // A surprise is tested first, so the "refused" note appears only when a step was meant to fail
    // and did.
    if (!asExpected)
      printf("    -> NOT AS EXPECTED: the step should have %s\n", expectSuccess ? "succeeded" : "failed");
    else if (!expectSuccess)
      printf("    -> refused, as it should be\n");
    fflush(stdout);
  }

  bool asJson_;
  int number_ = 0;
  int unexpected_ = 0;
  Json::Value steps_{Json::arrayValue};
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

int RunDemo(bool asJson) {
  // Must come before anything is seeded, so that the files the demo makes under /tmp and
  // /var/services land in the private mounts. If they cannot be entered, the demo stops with the
  // environment exit code and runs no step.
  tunora_mounts::Outcome mounts = tunora_mounts::EnterPrivateMounts({});
  if (mounts.entered != tunora_mounts::Entered::kYes) {
    Report report;
    report.Fail(kExitEnvironment, mounts.problem);
    return Emit(report, asJson, "demo");
  }
  const std::string& isolation = mounts.how;
  if (!HasClientAddress()) setenv(SZ_REMOTE_ADDR_VARIABLE, kDemoClientAddress, 1);
  if (!asJson) {
    printf("tunora demo: a mobile session on a fresh demo appliance\n");
    printf("runs in %s: /tmp and /var/services are empty and private to it\n", isolation.c_str());
  }

  DemoSteps steps(asJson);
  // Filled in by the seeding step; the later steps read the user, password, queue and file from
  // it. The lambdas can capture it by reference because Run calls each step before it returns.
  DemoAppliance appliance;
  Report seeded = steps.Run("seed a demo appliance with the stand-in's admin interface", true,
                            [&] { return SeedDemoAppliance(appliance); });
  // Without the seeded data the other steps have nothing to work on, so this is the one failure
  // that ends the demo early.
  if (!seeded.ok()) return steps.Finish(isolation);

  Report login = steps.Run(
      "log in as " + appliance.user + " (TunoraIphoneLogin), the phone at " + getenv(SZ_REMOTE_ADDR_VARIABLE),
      true, [&] { return LoginAs(appliance.user, appliance.password); });
  // A failed login may leave no session id in its report. The id is then empty, and the steps that
  // use it still run and show their own outcome.
  std::string sessionId = login.json["sessionId"].isString() ? login.json["sessionId"].asString() : "";

  steps.Run("check the session from the cookie (TunoraIphoneIsAuthorized)", true,
            [&] { return RunCheck({sessionId}); });
  steps.Run("build the menus from grzRootMenu and grzRadioItem", true, RunMenu);
  steps.Run(
      "resolve the phone's queue: shared and personal songs, a radio station, a playlist entry "
      "(GetMediaListFromMixedIDList)",
      true, [&] {
        return RunResolve({appliance.user, appliance.queue});
      });
  steps.Run("seek " + std::to_string(appliance.seekFrames) + " frames into an MPEG file (GetSeekOffset)",
            true, [&] {
              return RunSeek({appliance.mpegFile, appliance.seekFrames});
            });
  const std::string playlist = "New playlist";
  steps.Run("create the shared playlist " + Quoted(playlist) + " (IPhoneCreateEmptyPlaylist)", true, [&] {
    return RunCreatePlaylist({playlist, appliance.user, true});
  });
  // The same arguments as the step before, on purpose: it relies on that playlist existing and
  // still expects success.
  steps.Run("create " + Quoted(playlist) + " again: the name is taken, so it gets a number", true, [&] {
    return RunCreatePlaylist({playlist, appliance.user, true});
  });
  steps.Run("log out (TunoraIphoneLogout)", true, [&] { return RunLogout({sessionId}); });
  // Has to follow the logout and reuse its session id, since success here would mean that the
  // session outlived it.
  steps.Run("check the same session again: it is gone", false, [&] { return RunCheck({sessionId}); });
  return steps.Finish(isolation);
}

}  // namespace tunora_tool

// login, check and logout through the real binary. Every process of a test
// shares the sandbox's private /tmp, so the session file outlives each one,
// as it does between the CGI requests of a phone.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_tool.h"
#include "sandbox.h"
#include "tunora_sim/admin.h"

namespace {

using tunora_test::RunTool;
using tunora_test::ToolInput;
using tunora_test::ToolRun;

// Googletest builds a new fixture object for each test, so each one starts with its own root
// folder and the same four users. They differ in one trait apiece: alice is an ordinary user, boss
// an administrator, old has expired and guest lacks the music permission.
class ToolSession : public testing::Test {
 protected:
  void SetUp() override {
    TUNORA_REQUIRE_SANDBOX();
    tunora_sim::Initialize(root_.path());  // the children inherit TUNORA_SIM_ROOT
    AddUser("alice", [](tunora_sim::UserSpec&) {});
    AddUser("boss", [](tunora_sim::UserSpec& spec) { spec.administrator = true; });
    AddUser("old", [](tunora_sim::UserSpec& spec) { spec.expired = true; });
    AddUser("guest", [](tunora_sim::UserSpec& spec) { spec.musicPermission = false; });
  }

  // `adjust` runs after the name and password are set and before the user is registered, so a
  // caller states just what differs from the defaults. The password follows from the name: alice
  // gets alice-pw.
  template <typename Adjust>
  static void AddUser(const std::string& name, Adjust adjust) {
    tunora_sim::UserSpec spec;
    spec.name = name;
    spec.password = name + "-pw";
    adjust(spec);
    tunora_sim::AddUser(spec);
  }

  // The password travels on standard input, ended by a newline, and the address comes from the
  // option. `--json` goes to the front because the options stand before the command word in these
  // calls.
  static ToolRun Login(const std::string& user, const std::string& password, bool json = false) {
    std::vector<std::string> args = {"--client-ip", "192.0.2.7", "login", user};
    if (json) args.insert(args.begin(), "--json");
    return RunTool(args, {password + "\n", {}, {}});
  }

  // Gives an empty string when the answer holds no string id, as after a refused login, so a
  // caller that needs a session has to test for that first.
  static std::string SessionIdOf(const ToolRun& login) {
    return login.Json()["sessionId"].isString() ? login.Json()["sessionId"].asString() : "";
  }

  tunora_test::TempDir root_;
};

TEST_F(ToolSession, LoginCheckLogoutAndCheckAgain) {
  ToolRun login = Login("alice", "alice-pw");
  ASSERT_EQ(login.exitCode, 0) << login.out << login.err;
  size_t cookie = login.out.find("Set-Cookie: id=");
  ASSERT_EQ(cookie, 0u) << "the header line comes first, as the CGI sends it:\n" << login.out;
  size_t lineEnd = login.out.find("\r\n");
  ASSERT_NE(lineEnd, std::string::npos);
  // The prefix `Set-Cookie: id=` is 15 characters long, so with a 13-character id the line end is
  // found at 28 and 28 - 15 = 13 characters are cut out.
  std::string sessionId = login.out.substr(15, lineEnd - 15);
  EXPECT_EQ(sessionId.size(), 13u) << sessionId;
  EXPECT_NE(login.out.find("result 1"), std::string::npos) << login.out;

  ToolRun check = RunTool({"--client-ip", "192.0.2.7", "check", sessionId});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_NE(check.out.find("user alice, user"), std::string::npos) << check.out;

  ToolRun logout = RunTool({"--json", "logout", sessionId});
  EXPECT_EQ(logout.exitCode, 0) << logout.err;
  EXPECT_EQ(logout.Json()["result"].asInt(), 1);

  // The same id and address passed before the logout, so the refusal and its -4 come from the
  // ended session alone.
  ToolRun after = RunTool({"--json", "--client-ip", "192.0.2.7", "check", sessionId});
  EXPECT_EQ(after.exitCode, 1);
  Json::Value json = after.Json();
  EXPECT_FALSE(json["authorized"].asBool());
  EXPECT_EQ(json["result"].asInt(), -4);
  EXPECT_TRUE(json["user"].isNull());
}

TEST_F(ToolSession, JsonLoginAndAdministratorStanding) {
  ToolRun login = Login("boss", "boss-pw", true);
  ASSERT_EQ(login.exitCode, 0) << login.err;
  Json::Value json = login.Json();
  std::string sessionId = SessionIdOf(login);
  EXPECT_EQ(json["result"].asInt(), 1);
  EXPECT_EQ(json["header"].asString(), "Set-Cookie: id=" + sessionId + "\r\n");

  ToolRun check = RunTool({"--json", "--client-ip", "192.0.2.7", "check", sessionId});
  ASSERT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(check.Json()["result"].asInt(), 2);
  EXPECT_EQ(check.Json()["standing"].asString(), "administrator");
  EXPECT_EQ(check.Json()["user"].asString(), "boss");
}

TEST_F(ToolSession, RefusedLoginsFailWithTheLibrarysResult) {
  struct Case {
    const char* user;
    const char* password;
    int result;  // 0: any result other than 1
  };
  // The last two give the right password, so expiry and the missing permission are what refuses
  // them. The wrong password has no fixed result: 0 skips the exact comparison, and the check
  // against 1 below still applies.
  const Case cases[] = {
      {"alice", "wrong", 0}, {"ROOT", "x", -3}, {"old", "old-pw", -1}, {"guest", "guest-pw", -2}};
  for (const Case& c : cases) {
    ToolRun login = Login(c.user, c.password, true);
    EXPECT_EQ(login.exitCode, 1) << c.user;
    Json::Value json = login.Json();
    if (c.result != 0) {
      EXPECT_EQ(json["result"].asInt(), c.result) << c.user;
    }
    EXPECT_NE(json["result"].asInt(), 1) << c.user;
    EXPECT_TRUE(json["sessionId"].isNull()) << c.user;
    EXPECT_EQ(json["header"].asString(), "") << c.user;
  }
}

// The password is right and RunTool clears the CGI address variables, so the address is the one
// thing this login lacks.
TEST_F(ToolSession, WithoutClientAddressNoSessionIsCreated) {
  ToolRun login = RunTool({"-v", "login", "alice"}, {"alice-pw\n", {}, {}});
  EXPECT_EQ(login.exitCode, 1);
  EXPECT_EQ(login.out.find("Set-Cookie"), std::string::npos) << login.out;
  EXPECT_NE(login.err.find("no client address"), std::string::npos) << login.err;
  EXPECT_NE(login.err.find("LoginAddUser failed."), std::string::npos) << "-v shows the library's lines\n"
                                                                       << login.err;
}

TEST_F(ToolSession, CheckReadsTheAddressFromTheCgiVariables) {
  ToolRun login = Login("alice", "alice-pw", true);
  std::string sessionId = SessionIdOf(login);
  ASSERT_FALSE(sessionId.empty()) << login.err;
  ToolRun forwarded = RunTool({"check", sessionId}, {"", {{"HTTP_X_FORWARDED_FOR", "198.51.100.1"}}, {}});
  EXPECT_EQ(forwarded.exitCode, 0) << forwarded.err;
  ToolRun none = RunTool({"check", sessionId});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no client address"), std::string::npos) << none.err;
}

TEST_F(ToolSession, LogoutFailsWhenTheLockCannotBeTaken) {
  // A folder where the lock file belongs cannot be opened for writing.
  unlink("/tmp/tunora_iphone.user.lock");
  // mkdir fails with EEXIST if an earlier command left the lock as a file, hence the unlink before
  // it.
  ASSERT_EQ(mkdir("/tmp/tunora_iphone.user.lock", 0755), 0);
  ToolRun logout = RunTool({"-v", "--json", "logout", "AbCdEfGhIjKlM"});
  // Removed right after the run, since a folder left here would keep later commands in this /tmp
  // from taking the lock.
  rmdir("/tmp/tunora_iphone.user.lock");
  EXPECT_EQ(logout.exitCode, 1);
  EXPECT_EQ(logout.Json()["result"].asInt(), 0);
  EXPECT_NE(logout.err.find("BeginCriticalSection Failed."), std::string::npos) << logout.err;
}

TEST_F(ToolSession, LogoutSaysTheSessionStaysWhenItsRecordCannotBeRemoved) {
  std::string sessionId = SessionIdOf(Login("alice", "alice-pw", true));
  ASSERT_FALSE(sessionId.empty());
  // The fault is set here but has to strike in the child process. It is cleared before the check
  // below, so that this runs undisturbed and its success shows that the record is still there.
  tunora_sim::SetFault("VLIBCFileSetLine", -1, 0x0B00);
  ToolRun logout = RunTool({"logout", sessionId});
  tunora_sim::ClearFaults();
  EXPECT_EQ(logout.exitCode, 1);
  EXPECT_NE(logout.out.find("the session stays"), std::string::npos) << logout.out;
  ToolRun check = RunTool({"--client-ip", "192.0.2.7", "check", sessionId});
  EXPECT_EQ(check.exitCode, 0) << "the id still passes: " << check.out;
}

TEST_F(ToolSession, PasswordNeverComesFromTheCommandLine) {
  ToolRun surplus = RunTool({"--client-ip", "192.0.2.7", "login", "alice", "alice-pw"});
  EXPECT_EQ(surplus.exitCode, 2);
  ToolRun noInput = RunTool({"--client-ip", "192.0.2.7", "login", "alice"});
  EXPECT_EQ(noInput.exitCode, 2);
  EXPECT_NE(noInput.err.find("no password"), std::string::npos) << noInput.err;
}

// Reads the terminal until `until` shows up (or, when empty, until the child
// closes it); false when nothing more comes within the time allowed.
bool ReadTerminal(int terminal, std::string& shown, const std::string& until) {
  for (;;) {
    // Searching the whole of `shown` finds a prompt that arrives split over two reads.
    if (!until.empty() && shown.find(until) != std::string::npos) return true;
    struct pollfd ready = {terminal, POLLIN, 0};
    // The 60 seconds apply to each wait for output and not to the whole dialogue.
    if (poll(&ready, 1, 60000) != 1) return false;
    char chunk[512];
    ssize_t got = read(terminal, chunk, sizeof chunk);
    if (got <= 0) return until.empty();  // EIO once the child has closed it
    shown.append(chunk, static_cast<size_t>(got));
  }
}

TEST_F(ToolSession, PromptOnATerminalDoesNotEchoThePassword) {
  int terminal = -1;
  std::string tool = tunora_test::ToolPath();
  pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(tool.c_str(), tool.c_str(), "--client-ip", "192.0.2.7", "login", "alice",
          static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit ends the forked copy at once, without running the rest of
    // the test or the exit handlers of the test program.
    _exit(127);
  }
  // Wait for the prompt before typing, as a person would.
  std::string shown;
  bool prompted = ReadTerminal(terminal, shown, "Password: ");
  if (prompted) {
    EXPECT_EQ(write(terminal, "alice-pw\n", 9), 9);
  }
  // An empty `until` reads on to the end of the child's output, so `shown` then holds whatever an
  // echo would have put there.
  bool finished = prompted && ReadTerminal(terminal, shown, "");
  close(terminal);
  // A child that is still running could make the waitpid below block for ever.
  if (!finished) kill(pid, SIGKILL);
  EXPECT_TRUE(prompted) << "no prompt; got: " << shown;
  EXPECT_TRUE(finished) << "the login did not finish; got: " << shown;
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  EXPECT_NE(shown.find("Set-Cookie: id="), std::string::npos) << shown;
  EXPECT_EQ(shown.find("alice-pw"), std::string::npos) << "the password was echoed:\n" << shown;
}

}  // namespace

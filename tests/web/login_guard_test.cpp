// What the login does against guessing and against sessions without end:
// one answer, at one time, for every failed login; throttles per account
// and address and per address; at most 32 sessions per user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "sandbox.h"
#include "tunora_sim/admin.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

using Clock = std::chrono::steady_clock;

struct Timed {
  CgiAnswer answer;
  double seconds;
};

class LoginGuard : public WebTest {
 protected:
  static void SetUpTestSuite() {
    WebTest::SetUpTestSuite();
    if (root_.empty()) return;
    for (const char* name : {"carol", "dave"}) {
      tunora_sim::UserSpec user;
      user.name = name;
      user.password = std::string(name) + "-secret";
      user.expired = user.name == "carol";
      user.musicPermission = user.name != "dave";
      tunora_sim::AddUser(user);
    }
  }

  static CgiRequest Login(const std::string& user, const std::string& password, const std::string& address) {
    CgiRequest request;
    request.method = "POST";
    request.body = "user=" + FormEncode(user) + "&password=" + FormEncode(password);
    request.variables["REMOTE_ADDR"] = address;
    return request;
  }
  // All at once: every login takes a second or more.
  static std::vector<Timed> RunAll(const std::vector<CgiRequest>& requests) {
    std::vector<std::future<Timed>> running;
    for (const CgiRequest& request : requests)
      running.push_back(std::async(std::launch::async, [request] {
        Clock::time_point start = Clock::now();
        CgiAnswer answer = Run("login.cgi", request);
        return Timed{answer, std::chrono::duration<double>(Clock::now() - start).count()};
      }));
    std::vector<Timed> done;
    for (auto& one : running) done.push_back(one.get());
    return done;
  }
  static int CountRecordsOf(const std::string& user) {
    std::ifstream sessions("/tmp/tunora_iphone.user");
    int count = 0;
    for (std::string line; std::getline(sessions, line);)
      if (line.find(":" + user + ":") != std::string::npos) ++count;
    return count;
  }
};

TEST_F(LoginGuard, EveryFailedLoginGetsTheSameAnswerNoSoonerThanASuccess) {
  std::vector<Timed> answers = RunAll({
      Login("nobody-here", "guess", "10.2.0.1"),   // no such account
      Login("alice", "guess", "10.2.0.2"),         // wrong password
      Login("carol", "guess", "10.2.0.3"),         // expired, wrong password
      Login("dave", "guess", "10.2.0.4"),          // no permission, wrong password
      Login("dave", "dave-secret", "10.2.0.5"),    // no permission, right password
      Login("bob", "bob-secret", "10.2.0.6"),      // right
      Login("carol", "carol-secret", "10.2.0.7"),  // expired, right password
  });
  const CgiAnswer& first = answers[0].answer;
  EXPECT_EQ(first.status, 401);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(answers[i].answer.status, first.status) << i;
    EXPECT_EQ(answers[i].answer.body, first.body) << i;
    EXPECT_TRUE(answers[i].answer.HeadersNamed("Set-Cookie").empty()) << i;
  }
  EXPECT_EQ(answers[5].answer.status, 200);
  EXPECT_EQ(answers[6].answer.status, 403) << "only the right password learns of the expiry";
  EXPECT_NE(answers[6].answer.body.find("expired"), std::string::npos);
  // The library pauses a second before it creates a session: no failure
  // may answer before that, whatever it was.
  for (const Timed& timed : answers) EXPECT_GE(timed.seconds, 1.0) << timed.answer.body;
  for (size_t i = 0; i < 5; ++i) EXPECT_GE(answers[i].seconds, 1.2) << i;
}

TEST_F(LoginGuard, FailuresThrottleTheirAddressButNeverTheUserElsewhere) {
  // Five wrong passwords for bob, five for a name with no account, from one
  // address: both are throttled alike there, so a throttle tells nothing.
  std::vector<CgiRequest> guesses;
  for (int i = 0; i < 5; ++i) {
    guesses.push_back(Login("bob", "guess-" + std::to_string(i), "10.3.0.1"));
    guesses.push_back(Login("ghost", "guess-" + std::to_string(i), "10.3.0.1"));
  }
  for (const Timed& timed : RunAll(guesses)) ASSERT_EQ(timed.answer.status, 401) << timed.answer.body;
  std::vector<Timed> after =
      RunAll({Login("bob", "bob-secret", "10.3.0.1"), Login("ghost", "x", "10.3.0.1"),
              Login("bob", "bob-secret", "10.3.0.2"), Login("alice", "alice-secret", "10.3.0.1")});
  for (int i : {0, 1}) {
    EXPECT_EQ(after[i].answer.status, 429) << i << ": " << after[i].answer.body;
    int retry = std::atoi(after[i].answer.Header("Retry-After").c_str());
    EXPECT_TRUE(retry >= 1 && retry <= 30) << after[i].answer.Header("Retry-After");
    EXPECT_TRUE(ParseJson(after[i].answer.body)["error"].isString());
    EXPECT_TRUE(after[i].answer.HeadersNamed("Set-Cookie").empty());
  }
  EXPECT_EQ(after[2].answer.status, 200) << "bob from another address";
  EXPECT_EQ(after[3].answer.status, 200) << "another account from that address, below its own limit";

  // Twenty failures from one address, on any names, throttle the address.
  std::vector<CgiRequest> spray;
  for (int i = 0; i < 20; ++i) spray.push_back(Login("name-" + std::to_string(i), "guess", "10.3.0.3"));
  for (const Timed& timed : RunAll(spray)) ASSERT_EQ(timed.answer.status, 401);
  std::vector<Timed> sprayed =
      RunAll({Login("alice", "alice-secret", "10.3.0.3"), Login("alice", "alice-secret", "10.3.0.4")});
  EXPECT_EQ(sprayed[0].answer.status, 429);
  EXPECT_EQ(sprayed[1].answer.status, 200);
}

// A name as long as a request allows is throttled like any other, and its
// failures cost the state file a line of bounded length, not one as long
// as the name: guessers with ever longer names cannot grow it without end.
TEST_F(LoginGuard, LongNamesAreThrottledInLinesOfBoundedLength) {
  const std::string name(60000, 'n');
  std::vector<CgiRequest> guesses(5, Login(name, "guess", "10.3.0.9"));
  for (const Timed& timed : RunAll(guesses)) ASSERT_EQ(timed.answer.status, 401) << timed.answer.body;
  EXPECT_EQ(Run("login.cgi", Login(name, "guess", "10.3.0.9")).status, 429);
  std::ifstream file(StateFolder() + "/login-throttle");
  std::string line;
  size_t lines = 0;
  while (std::getline(file, line)) {
    ++lines;
    EXPECT_LT(line.size(), 1024u);
  }
  EXPECT_GE(lines, 2u) << "the account's line and the address's";
}

TEST_F(LoginGuard, APlantedThrottleFileIsNeverFollowed) {
  std::string target = root_ + "/not-ours";
  std::ofstream(target) << "keep";
  std::string link = StateFolder() + "/login-throttle";
  std::filesystem::remove(link);
  std::filesystem::create_symlink(target, link);
  CgiAnswer answer = Run("login.cgi", Login("alice", "alice-secret", "10.4.0.1"));
  EXPECT_EQ(answer.status, 503);
  EXPECT_TRUE(answer.HeadersNamed("Set-Cookie").empty());
  std::ifstream kept(target);
  std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep");
  std::filesystem::remove(link);
}

// A program that holds the throttle's file and does not let go (stopped,
// stuck) costs the logins a bounded wait and a refusal, never an answer that
// does not come.
TEST_F(LoginGuard, AHeldThrottleFileRefusesLoginsInsteadOfHangingThem) {
  int held = open((StateFolder() + "/login-throttle").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  CgiRequest login = Login("alice", "alice-secret", "10.4.0.3");
  login.patience = std::chrono::seconds(20);
  CgiAnswer answer = Run("login.cgi", login);
  close(held);
  EXPECT_EQ(answer.status, 503) << answer.body;
  EXPECT_TRUE(answer.HeadersNamed("Set-Cookie").empty());
  EXPECT_EQ(Run("login.cgi", Login("alice", "alice-secret", "10.4.0.3")).status, 200);
}

// What another local account leaves in the shared /tmp, where the throttle
// used to be, no longer matters.
TEST_F(LoginGuard, AFilePlantedInTheSharedTmpDoesNotStopLogins) {
  TUNORA_REQUIRE_ROOT();  // to plant as another account
  std::filesystem::remove(StateFolder() + "/login-throttle");
  const char* planted = "/tmp/tunora_web.logins";
  std::filesystem::remove(planted);
  std::ofstream(planted) << "planted\n";
  ASSERT_EQ(chown(planted, 4242, 4242), 0);
  ASSERT_EQ(chmod(planted, 0600), 0);
  CgiAnswer answer = Run("login.cgi", Login("alice", "alice-secret", "10.4.0.2"));
  EXPECT_EQ(answer.status, 200) << answer.body;
  struct stat status;
  ASSERT_EQ(stat((StateFolder() + "/login-throttle").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  std::filesystem::remove(planted);
}

// A state folder that is not the programs' own refuses logins (503, with
// a line in the server's log) rather than let guessing run unchecked.
TEST_F(LoginGuard, LoginsNeedAStateFolderOfTheirOwn) {
  TUNORA_REQUIRE_ROOT();  // for a folder of another owner
  std::string good = root_ + "/good-state";
  struct Case {
    const char* label;
    std::function<void(const std::string&)> make;
    const char* why;
  };
  const Case cases[] = {
      {"missing", [](const std::string&) {}, "No such file or directory"},
      {"group may enter", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0750), 0); }, "0750"},
      {"others may enter",
       [](const std::string& path) {
         ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
         ASSERT_EQ(chmod(path.c_str(), 0701), 0);
       },
       "0701"},
      {"another owner",
       [](const std::string& path) {
         ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
         ASSERT_EQ(chown(path.c_str(), 4242, 4242), 0);
       },
       "uid 4242"},
      {"a link to a good one",
       [&good](const std::string& path) {
         MakeStateFolder(good);
         ASSERT_EQ(symlink(good.c_str(), path.c_str()), 0);
       },
       "a link"},
      {"a file", [](const std::string& path) { std::ofstream(path) << "x"; }, "a link or a file"},
  };
  for (const Case& c : cases) {
    std::string path = root_ + "/bad-state";
    std::filesystem::remove_all(path);
    c.make(path);
    std::map<std::string, std::string> server = Server();
    server["TUNORA_WEB_STATE_DIR"] = path;
    CgiAnswer answer = RunCgi("login.cgi", Login("alice", "alice-secret", "10.4.0.3"), server);
    EXPECT_EQ(answer.status, 503) << c.label;
    EXPECT_TRUE(answer.HeadersNamed("Set-Cookie").empty()) << c.label;
    EXPECT_NE(answer.errors.find("the state folder " + path + " cannot be used"), std::string::npos)
        << c.label << ": " << answer.errors;
    EXPECT_NE(answer.errors.find(c.why), std::string::npos) << c.label << ": " << answer.errors;
  }
  std::map<std::string, std::string> server = Server();
  server["TUNORA_WEB_STATE_DIR"] = "relative/state";
  EXPECT_EQ(RunCgi("login.cgi", Login("alice", "alice-secret", "10.4.0.3"), server).status, 503);
}

TEST_F(LoginGuard, AUserKeepsAtMost32Sessions) {
  std::vector<CgiRequest> logins(20, Login("bob", "bob-secret", "127.0.0.1"));
  std::vector<std::string> cookies;
  for (int round = 0; round < 4; ++round)
    for (const Timed& timed : RunAll(logins)) {
      ASSERT_EQ(timed.answer.status, 200) << timed.answer.body;
      cookies.push_back(timed.answer.Header("Set-Cookie"));
    }
  EXPECT_LE(CountRecordsOf("bob"), 40);

  // One more, alone: exactly the 32 newest stay, this one among them.
  CgiAnswer last = Run("login.cgi", Login("bob", "bob-secret", "127.0.0.1"));
  ASSERT_EQ(last.status, 200);
  cookies.push_back(last.Header("Set-Cookie"));
  EXPECT_EQ(CountRecordsOf("bob"), 32);
  EXPECT_EQ(Get("session.cgi", "", last.Header("Set-Cookie")).status, 200);
  int live = 0;
  for (const std::string& cookie : cookies) live += Get("session.cgi", "", cookie).status == 200;
  EXPECT_EQ(live, 32);
  EXPECT_EQ(Get("session.cgi", "", cookies.front()).status, 401) << "the oldest was ended";
}

}  // namespace
}  // namespace tunora_test

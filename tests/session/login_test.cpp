// The mobile login and the session id it draws.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sysinfo.h>
#include <sys/time.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "child_checks.h"
#include "platform/system_sdk.h"
#include "session/login.h"
#include "session_fixture.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"
#include "tunora_sim/admin.h"

namespace {

using namespace session_test;
using tunora_test::TakeLogLines;

// The session id.

constexpr char kAlphabet[] = SZ_SESSION_ID_ALPHABET;

// ':' splits a record and '/' a cookie path: neither may stand in an id.
TEST(SessionId, TheAlphabetHoldsNeitherSeparator) { EXPECT_EQ(strpbrk(kAlphabet, ":/"), nullptr); }

// Uniform draws need every character to come from equally many byte values.
TEST(SessionId, EveryCharacterIsEquallyLikely) {
  // Counts how many byte values lead to each character. A zero result marks a byte that gives no
  // character and is left out. With 62 letters, for instance, 256 is 4 * 62 + 8, so 8 bytes would
  // have to be left out to keep the counts equal.
  std::map<char, int> sources;

  for (int byte = 0; byte < 256; ++byte) {
    char letter = tunora::SessionIdChar(static_cast<unsigned char>(byte));
    if (letter != '\0') ++sources[letter];
  }
  // Fails when a letter is never reached, and also when the alphabet repeats one, since the map
  // holds it once while strlen counts it twice.
  ASSERT_EQ(sources.size(), strlen(kAlphabet));
  for (const auto& [letter, count] : sources) {
    EXPECT_NE(strchr(kAlphabet, letter), nullptr) << letter;
    EXPECT_EQ(count, sources.begin()->second) << letter;
  }
}

// Nothing a caller knows (user, address, the second) shapes an id.
TEST(SessionId, ThousandDrawsInOneSecondAreDistinct) {
  std::set<std::string> ids;
  for (int draw = 0; draw < 1000; ++draw) {
    char id[14];
    // Filled with a letter so that a stray zero byte cannot pass for the terminator that
    // DrawSessionId has to write after 13 characters.
    memset(id, 'x', sizeof id);
    ASSERT_TRUE(tunora::DrawSessionId(id));
    ASSERT_EQ(strlen(id), 13u);
    EXPECT_EQ(strspn(id, kAlphabet), 13u) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 1000u);
}

class SessionIdLogin : public session_test::SessionTest {};

// The host's own generator keeps its sequence across a login.
TEST_F(SessionIdLogin, LeavesTheHostsRandomGeneratorAlone) {
  // Runs in a child so that the reseeding and the variables set by the login do not reach the
  // other tests.
  tunora_test::ExpectChildPasses([](tunora_test::ChildChecks& check) {
    srand(4711);
    int first = rand();
    // Seeding again rewinds the sequence, so the next rand() must give the value of first once
    // more. A login that called rand() or srand() on the way would shift it.
    srand(4711);
    std::string output = session_test::CaptureStdout([] { tunora::LoginAddUser("alice"); });
    check.True("session created", !session_test::CookieId(output).empty());
    check.Equal("rand() after the login", rand(), first);
  });
}

// The login.

long Uptime() {
  // The session record holds times on this clock, in whole seconds since boot; the login test
  // brackets them with a reading before and one after.
  struct sysinfo info = {};
  sysinfo(&info);
  return info.uptime;
}

double Seconds() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1e6;
}

// Matches any part of a recorded call, so operation may be a bare function name or a whole call
// with its arguments.
bool Called(const std::vector<std::string>& calls, const std::string& operation) {
  for (const std::string& call : calls)
    if (call.find(operation) != std::string::npos) return true;
  return false;
}

class Login : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check AddUser
    // would run against a simulator that was never initialized.
    if (IsSkipped()) return;
    AddUser("alice", "wonder");
    // Drops what adding the user recorded, so that a test sees the calls of its own logins only.
    tunora_sim::TakeCalls();
  }

  // A login that must not leave a session behind.
  void ExpectNoSession(const LoginOutcome& outcome) {
    // A session shows in three places: the printed cookie, the record in the file and the id
    // variable. Checking them all catches an attempt that stops halfway.
    EXPECT_EQ(outcome.output, "");
    EXPECT_TRUE(ReadLines(kSessionFile).empty());
    EXPECT_EQ(getenv("id"), nullptr);
  }
};

// Follows one id through its whole life: the cookie, the environment and the record must agree on
// it, the authorization check must accept it, and after the logout the same check must turn it
// down.
TEST_F(Login, CreatesASessionTheCheckFindsUntilLogout) {
  long before = Uptime();
  double start = Seconds();
  LoginOutcome outcome = LogIn("alice", "wonder");
  double took = Seconds() - start;
  long after = Uptime();

  EXPECT_EQ(outcome.result, TUNORA_LOGIN_OK);
  std::string id = CookieId(outcome.output);
  ASSERT_NE(id, "") << outcome.output;
  EXPECT_GE(took, 1.0) << "a session costs the pause after its id lookup";
  ASSERT_NE(getenv("id"), nullptr);
  EXPECT_EQ(getenv("id"), id);
  ASSERT_NE(getenv("USERNAME"), nullptr);
  EXPECT_STREQ(getenv("USERNAME"), "alice");
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});

  std::vector<std::string> lines = ReadLines(kSessionFile);
  ASSERT_EQ(lines.size(), 1u);
  std::smatch fields;
  ASSERT_TRUE(std::regex_match(lines[0], fields, std::regex("192\\.0\\.2\\.7:alice:(.{13}):(\\d+):(\\d+):1")))
      << lines[0];
  EXPECT_EQ(fields[1].str(), id);
  EXPECT_EQ(fields[2].str(), fields[3].str());
  long uptime = std::stol(fields[2].str());
  EXPECT_GE(uptime, before);
  EXPECT_LE(uptime, after);
  EXPECT_EQ(ModeOf(kSessionFile), 0600);

  char user[32] = "";
  EXPECT_EQ(TunoraIphoneIsAuthorized(id.c_str(), user, sizeof user), TUNORA_AUTHORIZED_USER);
  EXPECT_STREQ(user, "alice");
  EXPECT_EQ(TunoraIphoneLogout(id.c_str()), TUNORA_LOGOUT_OK);
  EXPECT_EQ(TunoraIphoneIsAuthorized(id.c_str(), user, sizeof user), TUNORA_NOT_AUTHORIZED);
  EXPECT_TRUE(ReadLines(kSessionFile).empty());
}

TEST_F(Login, RefusesRootInAnyCaseBeforeAskingAnyone) {
  for (const char* name : {"root", "ROOT", "Root", "rOoT"}) {
    LoginOutcome outcome = LogIn(name, "wonder");
    EXPECT_EQ(outcome.result, TUNORA_LOGIN_ROOT) << name;
    ExpectNoSession(outcome);
  }
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
  // SetUp emptied the call list, so an empty list here means that root was turned away before the
  // expiry check or the login test was asked.
  EXPECT_EQ(tunora_sim::TakeCalls(), std::vector<std::string>{});
}

TEST_F(Login, RefusesAnIncompleteRecord) {
  struct Case {
    const char* label;
    _LOGIN_REC record;
  };
  const Case cases[] = {
      {"no user name", {nullptr, "wonder", nullptr, 0}},
      {"no password", {"alice", nullptr, nullptr, 0}},
      {"flag without optional text", {"alice", "wonder", nullptr, 1}},
  };
  for (const Case& c : cases) {
    // The login takes a pointer to a record it may change, while the cases are const, so each one
    // is copied first.
    _LOGIN_REC record = c.record;
    EXPECT_EQ(TunoraIphoneLogin(&record), TUNORA_LOGIN_ERROR) << c.label;
    EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"tunora_iphone (N) Bad parameter."}) << c.label;
  }
  EXPECT_EQ(TunoraIphoneLogin(nullptr), TUNORA_LOGIN_ERROR);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"tunora_iphone (N) Bad parameter."});
  EXPECT_EQ(tunora_sim::TakeCalls(), std::vector<std::string>{});
  EXPECT_TRUE(ReadLines(kSessionFile).empty());
}

TEST_F(Login, FlagZeroNeedsNoOptionalText) {
  _LOGIN_REC record = {"alice", "wonder", nullptr, 0};
  int result = 0;
  std::string output = CaptureStdout([&] { result = TunoraIphoneLogin(&record); });
  EXPECT_EQ(result, TUNORA_LOGIN_OK);
  EXPECT_NE(CookieId(output), "");
}

// Takes the expiry check through its outcomes: an expired account gives TUNORA_LOGIN_EXPIRED, a
// failed check with the expiry error gives a silent refusal, and a failed check with another error
// gives TUNORA_LOGIN_ERROR and a log line. In none of them may the login test run.
TEST_F(Login, ExpiryDecidesBeforeTheLoginTest) {
  AddUser("old", "wonder", [](tunora_sim::UserSpec& user) { user.expired = true; });
  tunora_sim::TakeCalls();

  LoginOutcome outcome = LogIn("old", "wonder");
  EXPECT_EQ(outcome.result, TUNORA_LOGIN_EXPIRED);
  ExpectNoSession(outcome);
  EXPECT_FALSE(Called(tunora_sim::TakeCalls(), "VanoCgiTestLoginEx"));

  tunora_sim::SetFault("VANOUserCheckExpired", -1, VLIBC_ERR_USER_EXPIRY);
  outcome = LogIn("alice", "wonder");
  EXPECT_EQ(outcome.result, TUNORA_LOGIN_REFUSED);
  ExpectNoSession(outcome);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});

  tunora_sim::SetFault("VANOUserCheckExpired", -1, 0x0B00);
  outcome = LogIn("alice", "wonder");
  EXPECT_EQ(outcome.result, TUNORA_LOGIN_ERROR);
  ExpectNoSession(outcome);
  // The log line quotes where the library error was raised, so the expected text is built from the
  // error state the login has just left behind.
  std::string detail = std::string(VLIBCErrorGetFile()) + ":" + std::to_string(VLIBCErrorGetLine());
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{
                                "tunora_iphone:N VANOUserCheckExpired(alice) fail. [0x0B00 " + detail + "]"});
  // The list was last emptied before the first fault, so this covers both failed checks.
  EXPECT_FALSE(Called(tunora_sim::TakeCalls(), "VanoCgiTestLoginEx"));
}

TEST_F(Login, PassesTheLoginTestsOwnResultBack) {
  LoginOutcome outcome = LogIn("alice", "not the password");
  EXPECT_NE(outcome.result, TUNORA_LOGIN_OK);
  ExpectNoSession(outcome);

  // The values pass through unchanged, and only the login test's own success value may lead on: a
  // positive 7 creates no session either. GetUserPermission must not be asked after such a
  // verdict.
  for (int verdict : {0, 7, -5}) {
    tunora_sim::SetFault("VanoCgiTestLoginEx", verdict);
    tunora_sim::TakeCalls();
    outcome = LogIn("alice", "wonder");
    EXPECT_EQ(outcome.result, verdict);
    ExpectNoSession(outcome);
    std::vector<std::string> calls = tunora_sim::TakeCalls();
    EXPECT_TRUE(Called(calls, "VanoCgiTestLoginEx(rec, vano_no_otp_auth, Tunora)"));
    EXPECT_FALSE(Called(calls, "GetUserPermission"));
  }
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
}

// The password is right here, so it is the missing permission alone that turns the login into a
// refusal.
TEST_F(Login, RefusesAUserWithoutMusicPermission) {
  AddUser("mute", "wonder", [](tunora_sim::UserSpec& user) { user.musicPermission = false; });
  LoginOutcome outcome = LogIn("mute", "wonder");
  EXPECT_EQ(outcome.result, TUNORA_LOGIN_REFUSED);
  ExpectNoSession(outcome);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{});
}

// Whatever keeps the session from being created, the login itself stands.
TEST_F(Login, LogsAFailedSessionAndStillSucceeds) {
  struct Case {
    const char* label;
    void (*arrange)();
    std::vector<std::string> logs;
    // Tells how far the attempt got. USERNAME is set after the address has been accepted but
    // before the lock is taken, so the address cases leave it unset and the lock and append cases
    // leave it set.
    bool userNameSet;
  };
  const Case cases[] = {
      {"no client address", [] { unsetenv("REMOTE_ADDR"); }, {"tunora_iphone (N) Bad parameter."}, false},
      {"IPv6 address",
       [] { setenv("HTTP_X_FORWARDED_FOR", "2001:db8::7", 1); },
       {"tunora_iphone (N) Bad parameter."},
       false},
      {"line break in the address",
       [] { setenv("REMOTE_ADDR", "10.0.0.1\n10.0.0.2", 1); },
       {"tunora_iphone (N) Bad parameter."},
       false},
      {"lock not taken",
       [] { ASSERT_EQ(mkdir(kLockFile, 0755), 0); },
       {"tunora_iphone (N) BeginCriticalSection Failed."},
       true},
      {"append fails",
       [] { tunora_sim::SetFault("VLIBCFileAddLine", -1, 0x0901); },
       {"tunora_iphone (N) VLIBCFileAddLine Failed."},
       true},
  };
  for (const Case& c : cases) {
    c.arrange();
    LoginOutcome outcome = LogIn("alice", "wonder");
    EXPECT_EQ(outcome.result, TUNORA_LOGIN_OK) << c.label;
    ExpectNoSession(outcome);
    std::vector<std::string> logs = c.logs;
    // The specific reason comes first, then the general line from the caller.
    logs.push_back("tunora_iphone (N) LoginAddUser failed.");
    EXPECT_EQ(TakeLogLines(), logs) << c.label;
    EXPECT_EQ(getenv("USERNAME") != nullptr, c.userNameSet) << c.label;
    // Puts the starting state back for the next case. TearDown removes the folder planted as a
    // lock, and without the other resets a fault, a forwarded address or USERNAME would carry
    // over.
    tunora_sim::ClearFaults();
    SessionTest::TearDown();
    for (const char* name : {"HTTP_X_FORWARDED_FOR", "USERNAME"}) unsetenv(name);
    setenv("REMOTE_ADDR", "192.0.2.7", 1);
  }
}

// When the lookup itself fails, it is unknown whether the id is free, so nothing may be appended.
// Only the caller's general line is logged, and bob's record has to survive.
TEST_F(Login, FailedLookupEndsTheSessionAttemptSilently) {
  WriteSessionFile({"10.0.0.1:bob:Bob.Session1:5:5:1"});
  tunora_sim::SetFault("VLIBCFileGetLine", -1, 0x0B00);
  LoginOutcome outcome = LogIn("alice", "wonder");
  EXPECT_EQ(outcome.result, TUNORA_LOGIN_OK);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"tunora_iphone (N) LoginAddUser failed."});
  EXPECT_EQ(ReadLines(kSessionFile), std::vector<std::string>{"10.0.0.1:bob:Bob.Session1:5:5:1"});
}

// A name that would split into fields or lines of its own, or make a
// record so long that its id would be cut.
TEST_F(Login, RefusesUserNamesThatBreakARecord) {
  WriteSessionFile({});
  // Lookups read at most 747 characters of a line. The address and its colon take 10, the name 730
  // and the next colon 1, so a 13-character id would end at 754 and be cut.
  const std::string tooLong(730, 'e');
  for (const char* name :
       {"eve:10.0.0.9:admin:Forged.Id.123:1:1:1", "eve\n10.0.0.9:admin:Forged", "eve\r", tooLong.c_str()}) {
    std::string output = CaptureStdout([&] { EXPECT_EQ(tunora::LoginAddUser(name), 0) << name; });
    EXPECT_EQ(output, "");
    EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"tunora_iphone (N) Bad parameter."});
  }
  EXPECT_TRUE(ReadLines(kSessionFile).empty());
  EXPECT_EQ(getenv("USERNAME"), nullptr);
}

TEST_F(Login, WritesALongNameThatFitsWhole) {
  // Here the id ends at 10 + 600 + 1 + 13 = 624, which leaves room for the times and the closing
  // :1 within 747 characters.
  const std::string name(600, 'l');
  std::string output = CaptureStdout([&] { EXPECT_EQ(tunora::LoginAddUser(name.c_str()), 1); });
  std::string id = CookieId(output);
  ASSERT_NE(id, "") << output;
  std::vector<std::string> lines = ReadLines(kSessionFile);
  ASSERT_EQ(lines.size(), 1u);
  // A search limited to position 0 tests how the line starts; the check of its last two characters
  // then shows that the end was not cut.
  EXPECT_EQ(lines[0].rfind("192.0.2.7:" + name + ":" + id + ":", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].size() - 2), ":1");
}

// The record stays appended; only the cookie is withheld.
TEST_F(Login, ReportsAModeItCannotSet) {
  TUNORA_REQUIRE_ROOT();
  ShareFilesOfRoot({"10.0.0.1:bob:Bob.Session.2:5:5:1"});
  // Giving up root cannot be undone, so it happens in a child. As nobody it can append to the
  // file, which is open to all, but chmod is reserved to the owner and fails.
  tunora_test::ExpectChildPasses([](tunora_test::ChildChecks& check) {
    if (!check.True("became nobody", BecomeNobody())) return;
    int added = -1;
    check.Equal("printed", CaptureStdout([&] { added = tunora::LoginAddUser("alice"); }), "");
    check.Equal("added", added, 0);
    check.Equal("log", TakeLogLines(),
                std::vector<std::string>{"tunora_iphone:N chmod failed, errno: Operation not permitted"});
  });
  std::vector<std::string> lines = ReadLines(kSessionFile);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("192.0.2.7:alice:", 0), 0u) << lines[1];
}

// Every lookup that finds the id taken costs a second and a fresh id.
TEST_F(Login, DrawsAgainWhileTheIdIsInUse) {
  WriteSessionFile({"10.0.0.1:bob:Bob.Session.2:5:5:1"});
  tunora_sim::SetFault("VLIBCFileGetLine", 1);  // "a record holds this id"
  // The child draws while the fault holds; the test ends the fault meanwhile.
  tunora_test::CheckedChild child([](tunora_test::ChildChecks& check) {
    double start = Seconds();
    std::string id = CookieId(CaptureStdout([] { tunora::LoginAddUser("alice"); }));
    double seconds = Seconds() - start;
    // A set keeps equal calls once, so its size counts the different ids looked up; a retry with
    // the same id would not raise it.
    std::set<std::string> lookups;
    for (const std::string& call : tunora_sim::TakeCalls())
      if (call.rfind("VLIBCFileGetLine(", 0) == 0) lookups.insert(call);
    if (!check.True("session created", !id.empty())) return;
    // Two taken while the fault held, then the free one.
    check.True(("three lookups or more: " + ::testing::PrintToString(lookups)).c_str(), lookups.size() >= 3);
    // The pause follows the free lookup too, so three lookups take at least three seconds. The
    // 0.05 allows for small clock differences.
    check.True(("a second a lookup: " + std::to_string(seconds) + " s").c_str(),
               seconds >= static_cast<double>(lookups.size()) - 0.05);
    check.Equal("lookups of the id used",
                lookups.count("VLIBCFileGetLine(/tmp/tunora_iphone.user, " + id + ", 748, 0)"), 1u);
    std::vector<std::string> records = ReadLines(kSessionFile);
    check.Equal("records", records.size(), 2u);
    check.True("the new record is the last", records.back().rfind("192.0.2.7:alice:" + id + ":", 0) == 0);
  });
  // Ends the fault between the second and the third lookup: those at about 0 and 1 second find the
  // id taken, the one at about 2 seconds finds it free.
  usleep(1500000);
  tunora_sim::ClearFault("VLIBCFileGetLine");
  child.ExpectPassed();
}

}  // namespace

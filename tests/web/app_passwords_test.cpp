// app_passwords.cgi and the check of an app's credentials
// (web/cgi/accounts/app_credentials.h), on the web test appliance.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nettle/md5.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "in_process_state.h"
#include "tunora_sim/admin.h"
#include "web/cgi/accounts/app_credentials.h"
#include "web/cgi/accounts/app_password_store.h"
#include "web/cgi/accounts/random_text.h"

namespace tunora_test {
namespace {

using tunora_web::CheckApiKey;
using tunora_web::CheckAppPassword;
using tunora_web::CheckAppToken;
using tunora_web::CredentialVerdict;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Md5Hex(const std::string& text) {
  struct md5_ctx context;
  md5_init(&context);
  md5_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&context, sizeof digest, digest);
  return tunora_web::Hex(std::string(reinterpret_cast<char*>(digest), sizeof digest));
}

class AppPasswords : public InProcessStateTest {
 protected:
  static void SetUpTestSuite() {
    WebTest::SetUpTestSuite();
    if (root_.empty()) return;
    tunora_sim::UserSpec carol;
    carol.name = "carol";
    carol.password = "carol-secret";
    carol.expired = true;
    tunora_sim::AddUser(carol);
  }
  void SetUp() override {
    InProcessStateTest::SetUp();
    // Each test from an address of its own, so that failures of one never
    // throttle another; the credential checks run in this process.
    address_ = "10.28." + std::to_string(++tests_) + ".1";
    setenv("REMOTE_ADDR", address_.c_str(), 1);
    unlink(StoreFile().c_str());
  }

  // POST name=... as user: the new password.
  static Json::Value Make(const std::string& user, const std::string& name) {
    CgiAnswer answer = Post("app_passwords.cgi", "name=" + FormEncode(name), CookieOf(user));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return ParseJson(answer.body);
  }
  static Json::Value ListOf(const std::string& user) {
    CgiAnswer answer = Get("app_passwords.cgi", "", CookieOf(user));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return ParseJson(answer.body)["items"];
  }

  static std::string StoreFile() { return StateFolder() + "/app-passwords"; }

  std::string address_;
  static int tests_;
};

int AppPasswords::tests_ = 0;

TEST_F(AppPasswords, MadeListedAndRevokedWithTheSecretShownOnce) {
  CgiAnswer made = Post("app_passwords.cgi", "name=Amperfy+on+the+phone", CookieOf("alice"));
  ASSERT_EQ(made.status, 200) << made.body;
  Json::Value created = ParseJson(made.body);
  std::string password = created["password"].asString();
  EXPECT_TRUE(std::regex_match(password, std::regex("([a-km-np-z2-9]{4}-){6}[a-km-np-z2-9]{4}"))) << password;
  EXPECT_EQ(created["name"].asString(), "Amperfy on the phone");
  std::string id = created["id"].asString();
  EXPECT_EQ(made.Header("Cache-Control"), "no-store");

  CgiAnswer listed = Get("app_passwords.cgi", "", CookieOf("alice"));
  ASSERT_EQ(listed.status, 200);
  Json::Value items = ParseJson(listed.body)["items"];
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["id"].asString(), id);
  EXPECT_TRUE(
      std::regex_match(items[0]["created"].asString(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  EXPECT_TRUE(items[0]["lastUsed"].isNull());
  EXPECT_TRUE(items[0]["client"].isNull());
  EXPECT_FALSE(items[0].isMember("password"));
  // Not in any answer but the first, not in the server's log, not in the
  // store in the clear (nor as hex).
  for (const std::string& text : {listed.body, made.errors, listed.errors, ReadFile(StoreFile())}) {
    EXPECT_EQ(text.find(password), std::string::npos);
    EXPECT_EQ(text.find(tunora_web::Hex(password)), std::string::npos);
  }
  EXPECT_TRUE(ListOf("bob").empty()) << "another user's are never listed";

  ASSERT_EQ(CheckAppPassword("alice", password, "Amperfy").verdict, CredentialVerdict::kAccepted);
  items = ListOf("alice");
  EXPECT_EQ(items[0]["client"].asString(), "Amperfy");
  EXPECT_TRUE(std::regex_match(items[0]["lastUsed"].asString(), std::regex(R"(\d{4}-.*Z)")));

  CgiAnswer revoked = Post("app_passwords.cgi", "delete=" + id, CookieOf("alice"));
  ASSERT_EQ(revoked.status, 200) << revoked.body;
  EXPECT_TRUE(ParseJson(revoked.body)["deleted"].asBool());
  EXPECT_EQ(CheckAppPassword("alice", password, "Amperfy").verdict, CredentialVerdict::kWrong);
  EXPECT_EQ(CheckApiKey(password, "Amperfy").verdict, CredentialVerdict::kWrong);
  EXPECT_TRUE(ListOf("alice").empty());
  EXPECT_EQ(Post("app_passwords.cgi", "delete=" + id, CookieOf("alice")).status, 404);
}

TEST_F(AppPasswords, EveryMechanismTakesTheAppPasswordAndNothingElse) {
  Json::Value made = Make("bob", "substreamer");
  std::string password = made["password"].asString();
  std::string salt = "c19b2d";
  std::string token = Md5Hex(password + salt);
  std::string upperToken = token;
  for (char& c : upperToken) c = static_cast<char>(toupper(c));
  struct Case {
    const char* what;
    std::function<tunora_web::CredentialCheck()> check;
    CredentialVerdict verdict;
  } cases[] = {
      {"plain", [&] { return CheckAppPassword("bob", password, "c"); }, CredentialVerdict::kAccepted},
      {"enc:HEX", [&] { return CheckAppPassword("bob", "enc:" + tunora_web::Hex(password), "c"); },
       CredentialVerdict::kAccepted},
      {"token", [&] { return CheckAppToken("bob", token, salt, "c"); }, CredentialVerdict::kAccepted},
      {"token in capitals", [&] { return CheckAppToken("bob", upperToken, salt, "c"); },
       CredentialVerdict::kAccepted},
      {"API key", [&] { return CheckApiKey(password, "c"); }, CredentialVerdict::kAccepted},
      {"the appliance's password", [&] { return CheckAppPassword("bob", "bob-secret", "c"); },
       CredentialVerdict::kWrong},
      {"the appliance's password as a token",
       [&] { return CheckAppToken("bob", Md5Hex("bob-secret" + salt), salt, "c"); },
       CredentialVerdict::kWrong},
      {"another user's name", [&] { return CheckAppPassword("alice", password, "c"); },
       CredentialVerdict::kWrong},
      {"token with another salt", [&] { return CheckAppToken("bob", token, salt + "x", "c"); },
       CredentialVerdict::kWrong},
      {"no salt", [&] { return CheckAppToken("bob", Md5Hex(password), "", "c"); }, CredentialVerdict::kWrong},
      {"enc: not hex", [&] { return CheckAppPassword("bob", "enc:zz", "c"); }, CredentialVerdict::kWrong},
      {"cut short", [&] { return CheckAppPassword("bob", password.substr(1), "c"); },
       CredentialVerdict::kWrong},
      {"key cut short", [&] { return CheckApiKey(password.substr(0, 33), "c"); }, CredentialVerdict::kWrong},
  };
  int failures = 0;
  for (const Case& c : cases) {
    // Below the throttle's five failures, each from a fresh address.
    if (++failures % 4 == 0) setenv("REMOTE_ADDR", (address_ + std::to_string(failures)).c_str(), 1);
    tunora_web::CredentialCheck check = c.check();
    EXPECT_EQ(check.verdict, c.verdict) << c.what;
    if (c.verdict != CredentialVerdict::kAccepted) continue;
    EXPECT_EQ(check.user, "bob") << c.what;
    EXPECT_EQ(check.appPasswordId, made["id"].asString()) << c.what;
    EXPECT_EQ(check.appName, "substreamer") << c.what;
  }
}

TEST_F(AppPasswords, AnExpiredAccountsAppPasswordsNoLongerWork) {
  tunora_web::CreatedAppPassword made = tunora_web::AppPasswordStore::Open().Create("carol", "Arpeggi");
  EXPECT_EQ(CheckAppPassword("carol", made.password, "").verdict, CredentialVerdict::kWrong);
  EXPECT_EQ(CheckApiKey(made.password, "").verdict, CredentialVerdict::kWrong);
}

TEST_F(AppPasswords, FailuresCountInTheThrottleOfThePagesLogins) {
  std::string password = Make("bob", "play:Sub")["password"].asString();
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(CheckAppToken("bob", Md5Hex("guess" + std::to_string(i)), "salt12", "").verdict,
              CredentialVerdict::kWrong);
  tunora_web::CredentialCheck throttled = CheckAppPassword("bob", password, "");
  EXPECT_EQ(throttled.verdict, CredentialVerdict::kThrottled) << "not even the right one is tried";
  EXPECT_GE(throttled.retryAfterSeconds, 1);
  CgiRequest login;
  login.method = "POST";
  login.body = "user=bob&password=bob-secret";
  login.variables["REMOTE_ADDR"] = address_;
  EXPECT_EQ(Run("login.cgi", login).status, 429) << "the page's login from that address";
  setenv("REMOTE_ADDR", "10.28.250.1", 1);
  EXPECT_EQ(CheckAppPassword("bob", password, "").verdict, CredentialVerdict::kAccepted) << "from elsewhere";
}

TEST_F(AppPasswords, ARightCallEndsTheCountOfTheFailuresBeforeIt) {
  std::string password = Make("bob", "Amperfy")["password"].asString();
  // A slip now and then between right calls, far more than five in all.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(CheckAppPassword("bob", "slip" + std::to_string(i), "").verdict, CredentialVerdict::kWrong)
          << "round " << round;
    ASSERT_EQ(CheckAppPassword("bob", password, "").verdict, CredentialVerdict::kAccepted)
        << "round " << round;
  }
  // The count starts over: five more failures in a row still throttle.
  for (int i = 0; i < 5; ++i) CheckAppToken("bob", Md5Hex("guess" + std::to_string(i)), "salt12", "");
  EXPECT_EQ(CheckAppPassword("bob", password, "").verdict, CredentialVerdict::kThrottled);
}

TEST_F(AppPasswords, TheAppPasswordIsTakenAsAPersonTypesIt) {
  Json::Value made = Make("bob", "DSub");
  std::string shown = made["password"].asString();
  std::string bare, upper;
  for (char c : shown)
    if (c != '-') bare += c;
  for (char c : shown) upper += static_cast<char>(toupper(c));
  std::string spaced = shown, mixed = bare;
  for (char& c : spaced) c = c == '-' ? ' ' : c;
  for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = static_cast<char>(toupper(mixed[i]));
  std::string salt = "9f3e01";
  std::string changed = bare;
  changed[5] = changed[5] == 'a' ? 'b' : 'a';
  struct Case {
    const char* what;
    std::function<tunora_web::CredentialCheck()> check;
    CredentialVerdict verdict;
  } cases[] = {
      {"without dashes", [&] { return CheckAppPassword("bob", bare, ""); }, CredentialVerdict::kAccepted},
      {"in capitals", [&] { return CheckAppPassword("bob", upper, ""); }, CredentialVerdict::kAccepted},
      {"with spaces", [&] { return CheckAppPassword("bob", spaced, ""); }, CredentialVerdict::kAccepted},
      {"mixed case, no dashes", [&] { return CheckAppPassword("bob", mixed, ""); },
       CredentialVerdict::kAccepted},
      {"enc: of capitals", [&] { return CheckAppPassword("bob", "enc:" + tunora_web::Hex(upper), ""); },
       CredentialVerdict::kAccepted},
      {"API key without dashes", [&] { return CheckApiKey(bare, ""); }, CredentialVerdict::kAccepted},
      {"token over the bare text", [&] { return CheckAppToken("bob", Md5Hex(bare + salt), salt, ""); },
       CredentialVerdict::kAccepted},
      {"token over capitals", [&] { return CheckAppToken("bob", Md5Hex(upper + salt), salt, ""); },
       CredentialVerdict::kAccepted},
      {"token over spaces", [&] { return CheckAppToken("bob", Md5Hex(spaced + salt), salt, ""); },
       CredentialVerdict::kAccepted},
      {"one sign changed", [&] { return CheckAppPassword("bob", changed, ""); }, CredentialVerdict::kWrong},
      {"one sign more", [&] { return CheckAppPassword("bob", bare + "a", ""); }, CredentialVerdict::kWrong},
      // The token hides the text: a mix of cases cannot be told.
      {"token over mixed case", [&] { return CheckAppToken("bob", Md5Hex(mixed + salt), salt, ""); },
       CredentialVerdict::kWrong},
  };
  for (const Case& c : cases) {
    tunora_web::CredentialCheck check = c.check();
    EXPECT_EQ(check.verdict, c.verdict) << c.what;
    if (c.verdict == CredentialVerdict::kAccepted) {
      EXPECT_EQ(check.appPasswordId, made["id"].asString()) << c.what;
    }
  }
}

TEST_F(AppPasswords, AUserHoldsABoundedNumberAndRevokesOnlyTheirOwn) {
  std::string last;
  for (size_t i = 0; i < tunora_web::kMaxAppPasswords; ++i)
    last = Make("admin", "app " + std::to_string(i))["id"].asString();
  CgiAnswer beyond = Post("app_passwords.cgi", "name=one+more", CookieOf("admin"));
  EXPECT_EQ(beyond.status, 409) << beyond.body << beyond.errors;
  EXPECT_TRUE(ParseJson(beyond.body)["error"].isString());
  EXPECT_EQ(ListOf("admin").size(), tunora_web::kMaxAppPasswords);

  EXPECT_EQ(Post("app_passwords.cgi", "delete=" + last, CookieOf("bob")).status, 404);
  EXPECT_EQ(ListOf("admin").size(), tunora_web::kMaxAppPasswords) << "bob removed none of admin's";
  EXPECT_EQ(Post("app_passwords.cgi", "delete=" + last, CookieOf("admin")).status, 200);
  EXPECT_EQ(Post("app_passwords.cgi", "name=one+more", CookieOf("admin")).status, 200);
}

TEST_F(AppPasswords, RefusesBadRequests) {
  struct Case {
    const char* what;
    CgiRequest request;
    int status;
  } cases[] = {
      {"no session", {"GET", "", "", "", "", true, {}}, 401},
      {"no session, POST", {"POST", "", "name=x", "", "", true, {}}, 401},
      {"another site's form", CrossSitePost("name=x", CookieOf("alice")), 403},
      {"blank name", {"POST", "", "name=+++", "", CookieOf("alice"), true, {}}, 400},
      {"long name", {"POST", "", "name=" + std::string(65, 'n'), "", CookieOf("alice"), true, {}}, 400},
      {"control character", {"POST", "", "name=a%0Ab", "", CookieOf("alice"), true, {}}, 400},
      {"name and delete", {"POST", "", "name=a&delete=b", "", CookieOf("alice"), true, {}}, 400},
      {"neither", {"POST", "", "x=1", "", CookieOf("alice"), true, {}}, 400},
      {"PUT", {"PUT", "", "", "", CookieOf("alice"), true, {}}, 405},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("app_passwords.cgi", c.request).status, c.status) << c.what;
  EXPECT_TRUE(ListOf("alice").empty());
}

TEST_F(AppPasswords, TheStoreIsTheCgiAccountsAloneAndNeverFollowsALink) {
  Make("alice", "Nautiline");
  std::string folder = StateFolder();
  struct stat status;
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  for (const char* file : {"app-passwords", "app-passwords.key"}) {
    ASSERT_EQ(lstat((folder + "/" + file).c_str(), &status), 0) << file;
    EXPECT_TRUE(S_ISREG(status.st_mode)) << file;
    EXPECT_EQ(status.st_mode & 0777, 0600u) << file;
    EXPECT_EQ(status.st_uid, geteuid()) << file;
  }
  // Whatever another account could reach, it could read or plant: refused.
  std::string store = folder + "/app-passwords";
  std::string kept = store + ".kept";
  ASSERT_EQ(rename(store.c_str(), kept.c_str()), 0);
  std::filesystem::create_symlink(kept, store);
  EXPECT_EQ(Get("app_passwords.cgi", "", CookieOf("alice")).status, 503) << "a link";
  unlink(store.c_str());
  ASSERT_EQ(rename(kept.c_str(), store.c_str()), 0);
  chmod(store.c_str(), 0644);
  EXPECT_EQ(Get("app_passwords.cgi", "", CookieOf("alice")).status, 503) << "readable by others";
  chmod(store.c_str(), 0600);
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(Get("app_passwords.cgi", "", CookieOf("alice")).status, 503) << "a folder others may enter";
  chmod(folder.c_str(), 0700);
  EXPECT_EQ(ListOf("alice").size(), 1u);
}

TEST_F(AppPasswords, AnEditedStoreEntryIsRefused) {
  std::string password = Make("alice", "Narjo")["password"].asString();
  std::string store = StoreFile();
  std::string original = ReadFile(store);
  std::string aliceHex = tunora_web::Hex("alice");
  ASSERT_NE(original.find(" " + aliceHex + " "), std::string::npos);
  // The entry moved to bob, and a byte of the sealed password changed.
  std::string moved =
      std::regex_replace(original, std::regex(" " + aliceHex + " "), " " + tunora_web::Hex("bob") + " ");
  std::string flipped = original;
  size_t last = flipped.rfind(' ') + 5;
  flipped[last] = flipped[last] == '0' ? '1' : '0';
  for (const std::string& edited : {moved, flipped}) {
    std::ofstream(store, std::ios::binary | std::ios::trunc) << edited;
    setenv("REMOTE_ADDR", (address_ + std::to_string(edited.size() % 7)).c_str(), 1);
    EXPECT_EQ(CheckAppPassword("bob", password, "").verdict, CredentialVerdict::kWrong);
    EXPECT_EQ(CheckAppPassword("alice", password, "").verdict, CredentialVerdict::kWrong);
    EXPECT_EQ(CheckApiKey(password, "").verdict, CredentialVerdict::kWrong);
    EXPECT_EQ(CheckAppToken("bob", Md5Hex(password + "abcdef"), "abcdef", "").verdict,
              CredentialVerdict::kWrong);
  }
  std::ofstream(store, std::ios::binary | std::ios::trunc) << original;
  EXPECT_EQ(CheckApiKey(password, "").verdict, CredentialVerdict::kAccepted);
}

}  // namespace
}  // namespace tunora_test

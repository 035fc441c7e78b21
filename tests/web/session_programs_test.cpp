// login.cgi, session.cgi, logout.cgi and menu.cgi through their binaries.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "session_id_pattern.h"
#include "tunora_iphone.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

// Adds nothing to WebTest but a suite name. The tests follow a session from login through its use
// to logout, and compare what the programs answer with the library's session file and menu tables.
class SessionPrograms : public WebTest {};

// Reads the file afresh on each call, so a change made by a program shows at once. A file that
// cannot be opened gives an empty text, in which an id is absent too; a test for absence should
// therefore first see the id present.
std::string SessionFile() {
  std::ifstream in("/tmp/tunora_iphone.user");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Follows the cookie all the way: from the login's header into the session file, then back to
// session.cgi, which must name the same user.
TEST_F(SessionPrograms, LoginPutsTheLibrarysCookieIntoTheHeaderBlock) {
  CgiRequest login;
  login.method = "POST";
  login.body = "user=admin&password=admin-secret";
  CgiAnswer answer = Run("login.cgi", login);
  ASSERT_EQ(answer.status, 200) << answer.body;
  std::vector<std::string> cookies = answer.HeadersNamed("Set-Cookie");
  ASSERT_EQ(cookies.size(), 1u);
  // regex_match wants the whole value to fit, so an attribute after the id, such as a Path, would
  // fail here.
  EXPECT_TRUE(std::regex_match(cookies[0], std::regex("id=" + tunora_test::SessionIdPattern())))
      << cookies[0];
  EXPECT_EQ(answer.Header("Content-Type"), "application/json");
  Json::Value body = ParseJson(answer.body);
  EXPECT_EQ(body["user"].asString(), "admin");
  EXPECT_TRUE(body["admin"].asBool());
  EXPECT_EQ(answer.body.find("admin-secret"), std::string::npos);
  // Drops the three characters "id=" to look for the bare id.
  EXPECT_NE(SessionFile().find(cookies[0].substr(3)), std::string::npos);

  CgiAnswer check = Get("session.cgi", "", cookies[0]);
  EXPECT_EQ(check.status, 200);
  EXPECT_EQ(ParseJson(check.body)["user"].asString(), "admin");
}

// Runs one refused login per row. The rows about origin and the IPv6 client use alice's right
// password, so nothing but the rule they name can be the reason. The oversized body has 70000
// letters against a limit of 65536 bytes.
TEST_F(SessionPrograms, RefusedLoginsSetNoCookieAndNeverEchoThePassword) {
  struct Case {
    const char* what;
    std::string method, body;
    // When false, a row brings its own origin headers in variables, or none at all.
    bool sameOrigin;
    std::map<std::string, std::string> variables;
    int status;
  } cases[] = {
      {"wrong password", "POST", "user=alice&password=guess-secret", true, {}, 401},
      {"unknown user", "POST", "user=nobody-here&password=guess-secret", true, {}, 401},
      {"root", "POST", "user=root&password=guess-secret", true, {}, 403},
      {"no password", "POST", "user=alice", true, {}, 400},
      {"empty password", "POST", "user=alice&password=", true, {}, 400},
      {"GET", "GET", "", true, {}, 405},
      {"no origin", "POST", "user=alice&password=alice-secret", false, {}, 403},
      {"another site",
       "POST",
       "user=alice&password=alice-secret",
       false,
       {{"HTTP_ORIGIN", "http://evil.example"}},
       403},
      {"same-site but not same-origin",
       "POST",
       "user=alice&password=alice-secret",
       false,
       {{"HTTP_SEC_FETCH_SITE", "same-site"}},
       403},
      {"over 64 KiB", "POST", "user=alice&password=" + std::string(70000, 'x'), true, {}, 413},
      {"IPv6 client", "POST", "user=alice&password=alice-secret", true, {{"REMOTE_ADDR", "::1"}}, 503},
  };
  for (const Case& c : cases) {
    CgiRequest request;
    request.method = c.method;
    request.body = c.body;
    request.sameOrigin = c.sameOrigin;
    request.variables = c.variables;
    CgiAnswer answer = Run("login.cgi", request);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
    EXPECT_TRUE(answer.HeadersNamed("Set-Cookie").empty()) << c.what;
    EXPECT_TRUE(ParseJson(answer.body)["error"].isString()) << c.what;
    // The passwords tried end in "-secret" in most rows, so this one search finds an echo of any
    // of those, whether the guess was wrong or right.
    EXPECT_EQ(answer.body.find("secret"), std::string::npos) << c.what;
    if (c.status == 405) {
      EXPECT_EQ(answer.Header("Allow"), "POST");
    }
  }
  // Fetch metadata alone is enough for a browser that sends no Origin.
  CgiRequest fetch;
  fetch.method = "POST";
  fetch.body = "user=alice&password=wrong-secret";
  fetch.sameOrigin = false;
  fetch.variables = {{"HTTP_SEC_FETCH_SITE", "same-origin"}};
  // The wrong password is deliberate: 401 instead of 403 shows that the origin check let the
  // request through to the password check.
  EXPECT_EQ(Run("login.cgi", fetch).status, 401);
}

// Both logins send the same password and differ only in the user name. The bodies are compared
// whole, so a different wording fails as surely as a different status.
TEST_F(SessionPrograms, AnUnknownUserGetsTheWrongPasswordAnswer) {
  // Told apart, the two would show which accounts exist.
  auto login = [this](const char* body) {
    CgiRequest request;
    request.method = "POST";
    request.body = body;
    request.sameOrigin = true;
    return Run("login.cgi", request);
  };
  CgiAnswer wrongPassword = login("user=alice&password=guess-secret");
  CgiAnswer unknownUser = login("user=nobody-here&password=guess-secret");
  EXPECT_EQ(unknownUser.status, wrongPassword.status);
  EXPECT_EQ(unknownUser.body, wrongPassword.body);
}

// Tries no cookie, an id no login gave out, and an id shaped like a path; each must end in 401.
TEST_F(SessionPrograms, EveryProgramButLoginWantsALiveSession) {
  std::string forged = "id=AAAAAAAAAAAAA";
  for (const char* program :
       {"session.cgi", "menu.cgi", "browse.cgi", "search.cgi", "stream.cgi", "getcover.cgi/ebdart/1.jpg"}) {
    for (const std::string& cookie : {std::string(), forged, std::string("id=../../etc/passwd")}) {
      // One query carries the parameters of several programs at once, so that a missing one cannot
      // be what gets the request refused.
      CgiAnswer answer = Get(program, "menu=root&by=musiclib_music_all&id=1", cookie);
      EXPECT_EQ(answer.status, 401) << program << " with '" << cookie << "': " << answer.body;
    }
  }
  for (const char* program : {"queue.cgi", "playlist.cgi", "logout.cgi"})
    EXPECT_EQ(Post(program, "ids=1&name=Mix", forged).status, 401) << program;
}

TEST_F(SessionPrograms, WrongMethodAndPathBelowAProgram) {
  std::string cookie = CookieOf("alice");
  EXPECT_EQ(Post("session.cgi", "", cookie).status, 405);
  EXPECT_EQ(Get("queue.cgi", "ids=1", cookie).status, 405);
  EXPECT_EQ(Get("session.cgi/more", "", cookie).status, 404);
}

// Checks the answers against the library's own tables, where column 0 is the id, 1 the label key
// and 3 the icon's path without its leading slash.
TEST_F(SessionPrograms, MenusFollowTheLibrarysTables) {
  std::string cookie = CookieOf("alice");
  struct {
    const char* menu;
    const char* const (*table)[4];
    // Written out because a pointer to the rows does not know how many there are.
    size_t entries;
  } menus[] = {{"root", grzRootMenu, 8}, {"radio", grzRadioItem, 3}};
  for (const auto& m : menus) {
    CgiAnswer answer = Get("menu.cgi", std::string("menu=") + m.menu, cookie);
    ASSERT_EQ(answer.status, 200) << answer.body;
    Json::Value items = ParseJson(answer.body)["items"];
    // Must stop the test on a mismatch, as the loop below would read past the end of the table if
    // the answer had more rows.
    ASSERT_EQ(items.size(), m.entries) << m.menu;
    for (Json::ArrayIndex row = 0; row < items.size(); ++row) {
      EXPECT_EQ(items[row]["id"].asString(), m.table[row][0]);
      EXPECT_EQ(items[row]["icon"].asString(), std::string("/") + m.table[row][3]);
      EXPECT_FALSE(items[row]["label"].asString().empty());
      EXPECT_NE(items[row]["label"].asString(), m.table[row][1]) << "a label key shown as it is";
    }
  }
  EXPECT_EQ(Get("menu.cgi", "menu=../root", cookie).status, 400);
  EXPECT_EQ(Get("menu.cgi", "", cookie).status, 400);
}

TEST_F(SessionPrograms, LogoutEndsTheSessionAndExpiresTheCookie) {
  // Takes a new session because this test ends it.
  std::string cookie = NewSession("bob");
  std::string id = cookie.substr(3);
  ASSERT_NE(SessionFile().find(id), std::string::npos);
  // With a valid cookie but from another site, so that a foreign page cannot log the user out.
  EXPECT_EQ(Run("logout.cgi", CrossSitePost("", cookie)).status, 403);
  EXPECT_EQ(Get("session.cgi", "", cookie).status, 200) << "a refused logout ends nothing";

  CgiAnswer answer = Post("logout.cgi", "", cookie);
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_TRUE(ParseJson(answer.body)["ok"].asBool());
  std::string expired = answer.Header("Set-Cookie");
  // rfind from position 0 matches only at the start, so the cookie's value has to be empty.
  EXPECT_EQ(expired.rfind("id=;", 0), 0u) << expired;
  EXPECT_NE(expired.find("Max-Age=0"), std::string::npos);
  EXPECT_EQ(expired.find("Path"), std::string::npos)
      << "must replace the library's cookie, which has no Path";
  // Expiring the cookie only asks the browser to forget it. The record must go as well, or a kept
  // copy of the cookie would still open the session, which the next check tries.
  EXPECT_EQ(SessionFile().find(id), std::string::npos);
  EXPECT_EQ(Get("session.cgi", "", cookie).status, 401);
}

}  // namespace
}  // namespace tunora_test

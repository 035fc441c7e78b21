// playlist.cgi through its binary, and the programs run as the unprivileged
// account lighttpd's configuration names.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tunora_sim/admin.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

class PlaylistProgram : public WebTest {
 protected:
  static CgiAnswer Create(const std::string& body, const std::string& user = "alice") {
    return Post("playlist.cgi", body, CookieOf(user));
  }
  static std::string PersonalFolder() {
    return tunora_sim::FindUser("alice")->spec.personalLibraryFolder + "/playlists";
  }
};

TEST_F(PlaylistProgram, SameNameTwiceGetsANumber) {
  Json::Value first = ParseJson(Create("name=Mix&shared=0").body);
  Json::Value second = ParseJson(Create("name=Mix&shared=0").body);
  EXPECT_EQ(first["name"].asString(), "Mix");
  EXPECT_EQ(second["name"].asString(), "Mix(1)");
  EXPECT_EQ(second["folder"].asString(), "personal");
  EXPECT_FALSE(second["shared"].asBool());
  EXPECT_TRUE(std::filesystem::exists(PersonalFolder() + "/Mix.m3u"));
  EXPECT_TRUE(std::filesystem::exists(PersonalFolder() + "/Mix(1).m3u"));

  Json::Value shared = ParseJson(Create("name=Party&shared=1", "bob").body);
  EXPECT_EQ(shared["name"].asString(), "Party");
  EXPECT_EQ(shared["folder"].asString(), "shared");
  EXPECT_TRUE(std::filesystem::exists("/var/services/music/playlists/Party.m3u"));
}

TEST_F(PlaylistProgram, NamesThatAreNotPlainAreRefused) {
  for (const char* body : {"name=", "shared=0", "name=..%2Fescape&shared=0", "name=a%2Fb&shared=0",
                           "name=.hidden&shared=0", "name=a%0Ab&shared=0", "name=Mix&shared=yes"}) {
    CgiAnswer answer = Create(body);
    EXPECT_EQ(answer.status, 400) << body << ": " << answer.body;
  }
  EXPECT_FALSE(std::filesystem::exists(PersonalFolder() + "/../escape.m3u"));
  EXPECT_EQ(Run("playlist.cgi", CrossSitePost("name=Cross&shared=0", CookieOf("alice"))).status, 403);
  EXPECT_FALSE(std::filesystem::exists(PersonalFolder() + "/Cross.m3u"));
}

// Names are trimmed and composed (NFC) and then compared with the names the
// folder holds in the same form, at creation and at rename: "Café" typed
// decomposed is the "Café" that exists, "Dusk " is "Dusk".
TEST_F(PlaylistProgram, NamesCompareTrimmedAndComposed) {
  const std::string composed = "Caf\xC3\xA9";     // U+00E9
  const std::string decomposed = "Cafe\xCC\x81";  // e, U+0301
  // A file named decomposed over the file share, as some systems write names.
  std::filesystem::create_directories(PersonalFolder());
  std::ofstream(PersonalFolder() + "/Old " + decomposed + ".m3u") << "#EXTM3U\n";
  struct Case {
    std::string wanted, name;
  } cases[] = {
      {"Dusk", "Dusk"},
      {"Dusk ", "Dusk(1)"},
      // A tab, no-break and ideographic spaces.
      {" \t\xC2\xA0"
       "Dusk\xE3\x80\x80",
       "Dusk(2)"},
      {decomposed, composed},
      {composed, composed + "(1)"},
      {decomposed, composed + "(2)"},
      {"Old " + composed, "Old " + composed + "(1)"},
  };
  for (const Case& c : cases) {
    CgiAnswer answer = Create("name=" + FormEncode(c.wanted) + "&shared=0");
    ASSERT_EQ(answer.status, 200) << c.wanted << ": " << answer.body;
    EXPECT_EQ(ParseJson(answer.body)["name"].asString(), c.name) << c.wanted;
    EXPECT_TRUE(std::filesystem::exists(PersonalFolder() + "/" + c.name + ".m3u")) << c.name;
  }
  EXPECT_EQ(Create("name=+%09+&shared=0").status, 400) << "white space alone is no name";

  std::string value = "library/alice/Dusk";
  for (const std::string& taken : {std::string(" Dusk(1) "), decomposed, "Old " + composed}) {
    CgiAnswer answer = Post("playlist.cgi", "playlist=" + FormEncode(value) + "&rename=" + FormEncode(taken),
                            CookieOf("alice"));
    EXPECT_EQ(answer.status, 400) << taken << ": " << answer.body;
  }
  CgiAnswer renamed = Post("playlist.cgi",
                           "playlist=" + FormEncode("library/alice/Old " + decomposed) +
                               "&rename=" + FormEncode(" Old " + composed + " "),
                           CookieOf("alice"));
  ASSERT_EQ(renamed.status, 200) << "its own name, composed: " << renamed.body;
  EXPECT_EQ(ParseJson(renamed.body)["name"].asString(), "Old " + composed);
  EXPECT_FALSE(std::filesystem::exists(PersonalFolder() + "/Old " + decomposed + ".m3u"));
}

// A suite of its own: it hands the appliance to another account and
// starts a new session file, which it removes again for the suites after it.
class PrivilegedPrograms : public PlaylistProgram {
 protected:
  static void TearDownTestSuite() {
    std::filesystem::remove("/tmp/tunora_iphone.user");
    std::filesystem::remove("/tmp/tunora_iphone.user.lock");
    PlaylistProgram::TearDownTestSuite();
  }
};

// As on the appliance: the programs work as an unprivileged account and
// keep saved uid 0 for the library's run-as guard.
TEST_F(PrivilegedPrograms, RunAsTheConfiguredAccount) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to lower the ids";
  struct passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
    lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid);
  lchown(root_.c_str(), nobody->pw_uid, nobody->pw_gid);
  // A separate session file owned by that account: start without one.
  std::filesystem::remove("/tmp/tunora_iphone.user");
  std::filesystem::remove("/tmp/tunora_iphone.user.lock");

  std::map<std::string, std::string> server = Server();
  server["TUNORA_CGI_USER"] = "nobody";
  // A process that changed its ids cannot be traced, which LeakSanitizer needs.
  server["ASAN_OPTIONS"] = "detect_leaks=0";
  CgiRequest login;
  login.method = "POST";
  login.body = "user=alice&password=alice-secret";
  CgiAnswer answer = RunCgi("login.cgi", login, server);
  ASSERT_EQ(answer.status, 200) << answer.body;
  struct stat status;
  ASSERT_EQ(stat("/tmp/tunora_iphone.user", &status), 0);
  EXPECT_EQ(status.st_uid, nobody->pw_uid);

  CgiRequest create;
  create.method = "POST";
  create.body = "name=Nightly&shared=0";
  create.cookie = answer.Header("Set-Cookie");
  CgiAnswer created = RunCgi("playlist.cgi", create, server);
  EXPECT_EQ(created.status, 200) << created.body;
  std::string nightly = PersonalFolder() + "/Nightly.m3u";
  EXPECT_TRUE(std::filesystem::exists(nightly));

  // An edit replaces the file; the new one keeps the owner, group and mode
  // of the old one (here a user's own over the file share), which only the
  // superuser can give: the program takes it back for that step alone.
  uid_t alice = tunora_sim::FindUser("alice")->uid;
  ASSERT_EQ(chown(nightly.c_str(), alice, 100), 0);
  ASSERT_EQ(chmod(nightly.c_str(), 0644), 0);
  CgiRequest add = create;
  add.body = "playlist=library%2Falice%2FNightly&add=1";
  CgiAnswer added = RunCgi("playlist.cgi", add, server);
  EXPECT_EQ(added.status, 200) << added.body;
  ASSERT_EQ(stat(nightly.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, alice);
  EXPECT_EQ(status.st_gid, 100u);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
  EXPECT_EQ(status.st_size, static_cast<off_t>(std::filesystem::file_size(nightly)));
  EXPECT_NE(std::filesystem::file_size(nightly), 0u);

  // The REST API keeps no root, yet makes a playlist and gives an edited
  // one back to its owner: its helper does those steps.
  CgiAnswer key = RunCgi(
      "app_passwords.cgi",
      [&] {
        CgiRequest made = create;
        made.body = "name=test+app";
        return made;
      }(),
      server);
  ASSERT_EQ(key.status, 200) << key.body << key.errors;
  auto rest = [&](const std::string& endpoint, const std::string& query) {
    CgiRequest call;
    call.pathInfo = "/" + endpoint;
    call.query = "v=1.16.1&c=test&f=json&apiKey=" + ParseJson(key.body)["password"].asString() + "&" + query;
    CgiAnswer called = RunCgi("rest.cgi", call, server);
    EXPECT_EQ(called.status, 200) << called.body << called.errors;
    return ParseJson(called.body)["subsonic-response"];
  };
  Json::Value made = rest("createPlaylist", "name=Morning&songId=1");
  ASSERT_EQ(made["status"], "ok") << made.toStyledString();
  std::string morning = PersonalFolder() + "/Morning.m3u";
  ASSERT_TRUE(std::filesystem::exists(morning));
  ASSERT_EQ(chown(morning.c_str(), alice, 100), 0);
  Json::Value updated =
      rest("updatePlaylist", "playlistId=" + made["playlist"]["id"].asString() + "&songIdToAdd=2");
  ASSERT_EQ(updated["status"], "ok") << updated.toStyledString();
  ASSERT_EQ(stat(morning.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, alice);
  EXPECT_EQ(status.st_gid, 100u);

  CgiRequest unknown = login;
  server["TUNORA_CGI_USER"] = "no-such-account-here";
  CgiAnswer refused = RunCgi("login.cgi", unknown, server);
  EXPECT_EQ(refused.status, 500) << "never runs on as root";
  EXPECT_NE(refused.errors.find("getpwnam: no account named no-such-account-here"), std::string::npos)
      << "the log names the failing call: " << refused.errors;
}

}  // namespace
}  // namespace tunora_test

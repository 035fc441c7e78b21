// The programs as long-lived FastCGI workers: one process serves request
// after request, and none of them sees anything of the one before (its
// variables, its cookie, its client address), each answer is whole, and a
// refused request leaves the worker answering.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "fastcgi_runner.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

class FastCgiWorkers : public WebTest {};

std::string SessionFile() {
  std::ifstream in("/tmp/tunora_iphone.user");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The client address of the session record that holds the cookie's id.
std::string RecordedAddress(const std::string& cookie) {
  std::string id = cookie.substr(cookie.find('=') + 1);
  std::istringstream sessions(SessionFile());
  for (std::string line; std::getline(sessions, line);)
    if (line.find(":" + id + ":") != std::string::npos) return line.substr(0, line.find(':'));
  return "(no record)";
}

// A whole answer: ended by the worker, its body as long as it says, and
// each of the headers every answer carries exactly once.
void ExpectWhole(const CgiAnswer& answer, const std::string& what) {
  EXPECT_EQ(answer.exitCode, 0) << what << ": the request was not ended";
  EXPECT_EQ(answer.Header("Content-Length"), std::to_string(answer.body.size())) << what;
  for (const char* name : {"X-Content-Type-Options", "Content-Security-Policy", "Referrer-Policy", "Status"})
    EXPECT_EQ(answer.HeadersNamed(name).size(), 1u) << what << ": " << name;
}

TEST_F(FastCgiWorkers, EachRequestSeesOnlyItsOwnVariables) {
  FastCgiWorker worker("session.cgi", Server());
  const std::string alice = CookieOf("alice");
  struct Case {
    const char* what;
    std::string cookie;
    std::map<std::string, std::string> variables;
    int status;
    const char* text;  // in the body
  };
  // Each case follows the one above it, so what one request carried is
  // what the next would wrongly see.
  const std::vector<Case> cases = {
      {"a live session", alice, {}, 200, "\"user\":\"alice\""},
      {"no cookie after one", "", {}, 401, "Please log in."},
      {"a body too large", alice, {{"CONTENT_LENGTH", "100000"}}, 413, "too large"},
      {"a length that is no number", alice, {{"CONTENT_LENGTH", "12x"}}, 400, "not a number"},
      {"a session again after refusals", alice, {}, 200, "\"user\":\"alice\""},
      {"a dead session", "id=" + std::string(32, 'a'), {}, 401, "has ended"},
      {"a foreign Host", alice, {{"HTTP_HOST", "evil.example"}}, 421, "does not answer"},
      {"the own Host again, no cookie", "", {}, 401, "Please log in."},
  };
  // A few hundred requests, all on the one process.
  for (int round = 0; round < 40; ++round) {
    for (const Case& c : cases) {
      CgiRequest request;
      request.cookie = c.cookie;
      request.variables = c.variables;
      CgiAnswer answer = worker.Run(request, Server());
      std::string what = std::string(c.what) + " (round " + std::to_string(round) + ")";
      ASSERT_EQ(answer.status, c.status) << what << ": " << answer.body << worker.Errors();
      EXPECT_NE(answer.body.find(c.text), std::string::npos) << what << ": " << answer.body;
      ExpectWhole(answer, what);
    }
  }
  EXPECT_TRUE(worker.Alive());
}

TEST_F(FastCgiWorkers, ALoginRecordsOnlyItsOwnClientAddress) {
  FastCgiWorker worker("login.cgi", Server());
  const std::string proxy = "127.0.0.5";
  CgiRequest login;
  login.method = "POST";
  login.body = "user=bob&password=bob-secret";
  login.variables = {{"REMOTE_ADDR", proxy}, {"TUNORA_TRUSTED_PROXIES", proxy}};
  CgiRequest forwarded = login;
  forwarded.variables["HTTP_X_FORWARDED_FOR"] = "192.0.2.7";

  // The forwarded-for of the first login must not be the second's address.
  CgiAnswer first = worker.Run(forwarded, Server());
  CgiAnswer second = worker.Run(login, Server());
  for (const CgiAnswer* answer : {&first, &second}) {
    ASSERT_EQ(answer->status, 200) << answer->body << worker.Errors();
    ASSERT_EQ(answer->HeadersNamed("Set-Cookie").size(), 1u) << "the library's cookie line as a header";
    ExpectWhole(*answer, "login");
  }
  EXPECT_NE(first.Header("Set-Cookie"), second.Header("Set-Cookie"));
  EXPECT_EQ(RecordedAddress(first.Header("Set-Cookie")), "192.0.2.7");
  EXPECT_EQ(RecordedAddress(second.Header("Set-Cookie")), proxy);
  // The cookie works in a CGI run of the check too.
  EXPECT_EQ(Get("session.cgi", "", second.Header("Set-Cookie")).status, 200);
}

TEST_F(FastCgiWorkers, ASongGoesWholeInChunksAndTheWorkerGoesOn) {
  FastCgiWorker worker("stream.cgi", Server());
  std::ifstream in(sharedSongPath_, std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), 4u * 64 * 1024) << "more than a few chunks";
  CgiRequest whole;
  whole.query = "id=1";
  whole.cookie = CookieOf("alice");
  CgiRequest range = whole;
  range.variables["HTTP_RANGE"] = "bytes=100-65635";
  CgiRequest missing = whole;
  missing.query = "id=999999";
  for (int round = 0; round < 3; ++round) {
    CgiAnswer answer = worker.Run(whole, Server());
    ASSERT_EQ(answer.status, 200) << answer.body << worker.Errors();
    EXPECT_TRUE(answer.body == file) << "the whole song, round " << round;
    ExpectWhole(answer, "whole song");
    CgiAnswer part = worker.Run(range, Server());
    EXPECT_EQ(part.status, 206);
    EXPECT_TRUE(part.body == file.substr(100, 65536)) << "the range, round " << round;
    EXPECT_EQ(worker.Run(missing, Server()).status, 404);
  }
}

// How the process manager stops its pool: SIGTERM. An idle worker ends
// at once; one in the middle of a song (larger than the socket's buffer,
// so the worker is blocked writing it) sends the rest whole, then ends.
TEST_F(FastCgiWorkers, SigtermEndsAnIdleWorkerAndLetsABusyOneFinishFirst) {
  CgiRequest song;
  song.query = "id=1";
  song.cookie = CookieOf("alice");
  {
    FastCgiWorker idle("stream.cgi", Server());
    ASSERT_EQ(idle.Run(song, Server()).status, 200) << idle.Errors();
    kill(idle.pid(), SIGTERM);
    EXPECT_TRUE(idle.ExitsCleanlyWithin(2000)) << "an idle worker after a request";
  }
  std::ifstream in(sharedSongPath_, std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FastCgiWorker busy("stream.cgi", Server());
  CgiAnswer answer = busy.Run(song, Server(), [&] {
    usleep(200 * 1000);
    kill(busy.pid(), SIGTERM);
  });
  ASSERT_EQ(answer.status, 200) << busy.Errors();
  EXPECT_TRUE(answer.body == file) << "the song whole: " << answer.body.size() << " of " << file.size()
                                   << " bytes";
  ExpectWhole(answer, "a song under SIGTERM");
  EXPECT_TRUE(busy.ExitsCleanlyWithin(2000)) << "a worker that finished its answer";
}

// "Uid:" or "Gid:" of a process: real, effective, saved, file system.
std::string IdsOf(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return line.substr(field.size() + 1);
  return "";
}

// A worker takes the account before its first request; one that needs no
// root later (the session check) cannot take it back at all, one that does
// (browse, for the playlist folders) keeps saved uid 0. The REST API's
// parser faces the network: it keeps no root either, and no capability,
// its few root steps going to a helper.
TEST_F(FastCgiWorkers, WorkersRunAsTheAccountAndDropWhatTheyNeedNot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to lower the ids";
  struct passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  std::map<std::string, std::string> settings = Server();
  settings["TUNORA_CGI_USER"] = "nobody";
  // A process that changed its ids cannot be traced, which LeakSanitizer needs.
  settings["ASAN_OPTIONS"] = "detect_leaks=0";
  const std::string account = std::to_string(nobody->pw_uid), group = std::to_string(nobody->pw_gid);
  struct Case {
    const char* program;
    std::string saved;  // the saved user id once the worker runs
  } cases[] = {{"session.cgi", account}, {"browse.cgi", "0"}, {"rest.cgi", account}};
  for (const Case& c : cases) {
    FastCgiWorker worker(c.program, settings);
    CgiRequest request;
    // Any answer will do: the session file is root's, so the check fails.
    EXPECT_NE(worker.Run(request, Server()).status, 0) << c.program << worker.Errors();
    EXPECT_EQ(IdsOf(worker.pid(), "Uid:"), account + "\t" + account + "\t" + c.saved + "\t" + account)
        << c.program;
    EXPECT_EQ(IdsOf(worker.pid(), "Gid:").substr(0, group.size() * 2 + 1), group + "\t" + group) << c.program;
    if (c.saved != "0") {
      EXPECT_EQ(IdsOf(worker.pid(), "Gid:"), group + "\t" + group + "\t" + group + "\t" + group) << c.program;
      EXPECT_EQ(IdsOf(worker.pid(), "CapPrm:"), "0000000000000000") << c.program;
    }
    EXPECT_TRUE(worker.Alive()) << c.program;
  }
}

}  // namespace
}  // namespace tunora_test

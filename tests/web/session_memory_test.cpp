// A FastCGI worker remembers whose sessions it has checked, while the
// session file stays the file the library read: a remembered session is
// answered without the library's lock, and any change of the file (a
// logout, a rewrite that keeps size and times, a file renamed over it) or
// of the user's standing shows at the next request.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "fastcgi_runner.h"
#include "tunora_sim/admin.h"
#include "web/cgi/session/session_memory.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

constexpr char kSessions[] = "/tmp/tunora_iphone.user";

class SessionMemory : public WebTest {
 protected:
  CgiAnswer Check(FastCgiWorker& worker, const std::string& cookie) {
    CgiRequest request;
    request.cookie = cookie;
    return worker.Run(request, Server());
  }
  // A change of the file is trusted only once it is a little older: a
  // second change within the timestamps' granularity could look the same.
  static void LetTheFileSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }
};

std::string FileText() {
  std::ifstream in(kSessions);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cookie's id with its last character changed: a record of the same
// length that no longer carries it.
std::string WithIdChanged(const std::string& text, const std::string& cookie) {
  std::string id = cookie.substr(cookie.find('=') + 1);
  std::string changed = text;
  size_t at = changed.find(":" + id + ":");
  if (at == std::string::npos) throw std::runtime_error("no record of " + id);
  char& last = changed[at + id.size()];
  last = last == 'a' ? 'b' : 'a';
  return changed;
}

TEST_F(SessionMemory, ARememberedSessionIsAnsweredWithoutTheLibrarysLock) {
  FastCgiWorker worker("session.cgi", Server());
  std::string cookie = NewSession("alice");
  LetTheFileSettle();
  ASSERT_EQ(Check(worker, cookie).status, 200);
  int lock = open("/tmp/tunora_iphone.user.lock", O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  auto check = std::async(std::launch::async, [&] { return Check(worker, cookie); });
  // The library would wait for its lock for a minute.
  bool answered = check.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  close(lock);
  CgiAnswer answer = check.get();
  EXPECT_TRUE(answered) << "the remembered session waited for the library's lock";
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(ParseJson(answer.body)["user"].asString(), "alice");
}

TEST_F(SessionMemory, AnyChangeOfTheFileEndsWhatWasRemembered) {
  struct Case {
    const char* what;
    std::function<void(const std::string& cookie)> change;
  } cases[] = {
      {"a logout by another program",
       [&](const std::string& cookie) {
         CgiRequest logout;
         logout.method = "POST";
         logout.cookie = cookie;
         ASSERT_EQ(Run("logout.cgi", logout).status, 200);
       }},
      {"the record rewritten in place, size and times kept",
       [&](const std::string& cookie) {
         struct stat before;
         ASSERT_EQ(stat(kSessions, &before), 0);
         std::string text = WithIdChanged(FileText(), cookie);
         int fd = open(kSessions, O_WRONLY | O_CLOEXEC);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
         timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(futimens(fd, times), 0);
         close(fd);
       }},
      {"a file of the same size and times renamed over it",
       [&](const std::string& cookie) {
         struct stat before;
         ASSERT_EQ(stat(kSessions, &before), 0);
         std::string fresh = std::string(kSessions) + ".fresh";
         std::ofstream(fresh) << WithIdChanged(FileText(), cookie);
         timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, fresh.c_str(), times, 0), 0);
         ASSERT_EQ(chmod(fresh.c_str(), 0600), 0);
         ASSERT_EQ(chown(fresh.c_str(), before.st_uid, before.st_gid), 0);
         ASSERT_EQ(rename(fresh.c_str(), kSessions), 0);
       }},
  };
  for (const Case& c : cases) {
    FastCgiWorker worker("session.cgi", Server());
    std::string cookie = NewSession("bob");
    LetTheFileSettle();
    ASSERT_EQ(Check(worker, cookie).status, 200) << c.what;
    ASSERT_EQ(Check(worker, cookie).status, 200) << c.what;
    c.change(cookie);
    LetTheFileSettle();
    CgiAnswer answer = Check(worker, cookie);
    EXPECT_EQ(answer.status, 401) << c.what << ": " << answer.body;
  }
}

TEST_F(SessionMemory, TheUsersStandingIsAskedAtEveryRequest) {
  FastCgiWorker worker("session.cgi", Server());
  std::string cookie = NewSession("bob");
  LetTheFileSettle();
  ASSERT_EQ(Check(worker, cookie).status, 200);
  tunora_sim::UserSpec bob = tunora_sim::FindUser("bob")->spec;
  bob.appPrivilege = false;
  tunora_sim::UpdateUser(bob);
  EXPECT_EQ(Check(worker, cookie).status, 401) << "a withdrawn privilege";
  bob.appPrivilege = true;
  bob.administrator = true;
  tunora_sim::UpdateUser(bob);
  CgiAnswer answer = Check(worker, cookie);
  bob.administrator = false;
  tunora_sim::UpdateUser(bob);
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_TRUE(ParseJson(answer.body)["admin"].asBool()) << "made an administrator";
  answer = Check(worker, cookie);
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_FALSE(ParseJson(answer.body)["admin"].asBool()) << "no longer an administrator";
}

// However many sessions a worker meets, its memory stays within its bound,
// and it never answers for a file other than the one it remembered.
TEST(SessionMemoryBound, StaysFlatAndKeepsToItsFile) {
  tunora_web::SessionMemory memory;
  tunora_web::SessionFileIdentity file;
  file.inode = 7;
  file.size = 748;
  for (int i = 0; i < 100000; ++i)
    memory.Remember(file, "id" + std::to_string(i), "user" + std::to_string(i));
  EXPECT_LE(memory.size(), tunora_web::kRememberedSessions);
  EXPECT_EQ(memory.Recall(file, "id99999"), "user99999");
  tunora_web::SessionFileIdentity changed = file;
  changed.changed.tv_nsec = 1;
  EXPECT_EQ(memory.Recall(changed, "id99999"), std::nullopt);
  memory.Remember(changed, "other", "carol");
  EXPECT_EQ(memory.size(), 1u);
  EXPECT_EQ(memory.Recall(file, "id99999"), std::nullopt);
}

}  // namespace
}  // namespace tunora_test

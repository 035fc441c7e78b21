// What the session tests share: a clean session store in the sandbox's
// private /tmp, a fresh simulated appliance, and ways to look at the files.
#ifndef TUNORA_TESTS_SESSION_SESSION_FIXTURE_H
#define TUNORA_TESTS_SESSION_SESSION_FIXTURE_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "sandbox.h"
#include "tunora_sim/admin.h"

namespace session_test {

constexpr char kSessionFile[] = "/tmp/tunora_iphone.user";
constexpr char kLockFile[] = "/tmp/tunora_iphone.user.lock";

// The lines of path without their line feeds; none when it is missing.
std::vector<std::string> ReadLines(const std::string& path);
// Writes the lines as the session file, owned by us, with mode.
void WriteSessionFile(const std::vector<std::string>& lines, mode_t mode = 0600);
// Permission bits of path, or -1 when it is missing.
int ModeOf(const std::string& path);

// Runs body with standard output going to a file and returns what it wrote.
std::string CaptureStdout(const std::function<void()>& body);

// The id of a "Set-Cookie: id=<id>\r\n" line, or "" when output is not
// exactly one such line.
std::string CookieId(const std::string& output);

// Adds a user of the simulated appliance who may log in and use the music
// application; change, when given, alters the account first (expired, a
// right taken away, an administrator).
void AddUser(const std::string& name, const std::string& password,
             const std::function<void(tunora_sim::UserSpec&)>& change = nullptr);
// The change that makes the account an administrator's.
void MakeAdministrator(tunora_sim::UserSpec& user);

struct LoginOutcome {
  int result;
  std::string output;  // what the login printed
};
LoginOutcome LogIn(const char* userName, const char* password);

// Makes the session and lock files root's, writable by everyone: a process
// of another user can then use both but not change their mode.
void ShareFilesOfRoot(const std::vector<std::string>& records);
// Switches the calling (child) process to user and group nobody for good.
bool BecomeNobody();

// Sets or (value null) removes one environment variable.
void SetVariable(const char* name, const char* value);

// Every session test starts from an empty /tmp store, a new simulator root,
// no client address variables but REMOTE_ADDR, and no logs or calls.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  tunora_test::TempDir dir_;
};

}  // namespace session_test

#endif

/*
 * Prepares and inspects the state the session tests share: two files with fixed names in /tmp, the
 * process environment and the simulator. SetUp clears all of it before a test and TearDown removes
 * the files. LogIn builds on CaptureStdout, whose text CookieId then searches for the id.
 */
#include "session_fixture.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "platform/system_sdk.h"
#include "session_id_pattern.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"
#include "tunora_sim/admin.h"

namespace session_test {

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteSessionFile(const std::vector<std::string>& lines, mode_t mode) {
  std::ofstream out(kSessionFile, std::ios::trunc);
  for (const std::string& line : lines) out << line << '\n';
  out.close();
  // An existing file keeps its old mode and a new one is subject to the umask, so the mode is set
  // explicitly.
  ASSERT_EQ(chmod(kSessionFile, mode), 0);
}

int ModeOf(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return -1;
  return static_cast<int>(status.st_mode & 07777);
}

std::string CaptureStdout(const std::function<void()>& body) {
  // Text still buffered from before would otherwise end up in the sink.
  fflush(stdout);
  FILE* sink = tmpfile();
  if (sink == nullptr) return "<no tmpfile>";
  int saved = dup(STDOUT_FILENO);
  dup2(fileno(sink), STDOUT_FILENO);
  body();
  // Has to come before the descriptor is restored, or the body's last output would miss the sink.
  fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string output;
  rewind(sink);
  for (int c; (c = fgetc(sink)) != EOF;) output.push_back(static_cast<char>(c));
  fclose(sink);
  return output;
}

std::string CookieId(const std::string& output) {
  static const std::regex kCookie("Set-Cookie: id=(" + tunora_test::SessionIdPattern() + ")\r\n");
  std::smatch match;
  return std::regex_match(output, match, kCookie) ? match[1].str() : "";
}

void AddUser(const std::string& name, const std::string& password,
             const std::function<void(tunora_sim::UserSpec&)>& change) {
  tunora_sim::UserSpec spec;
  spec.name = name;
  spec.password = password;
  if (change) change(spec);
  tunora_sim::AddUser(spec);
}

void MakeAdministrator(tunora_sim::UserSpec& user) { user.administrator = true; }

LoginOutcome LogIn(const char* userName, const char* password) {
  _LOGIN_REC record = {userName, password, nullptr, 0};
  int result = 0;
  std::string output = CaptureStdout([&] { result = TunoraIphoneLogin(&record); });
  return {result, output};
}

void ShareFilesOfRoot(const std::vector<std::string>& records) {
  WriteSessionFile(records, 0666);
  close(open(kLockFile, O_RDWR | O_CREAT, 0666));
  // The umask may have narrowed the mode given to open, for example 022 turns 0666 into 0644.
  ASSERT_EQ(chmod(kLockFile, 0666), 0);
}

// The group goes first, because without root's user id it could no longer be changed. Setting the
// saved ids as well rules out a way back.
bool BecomeNobody() { return setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0; }

void SetVariable(const char* name, const char* value) {
  if (value != nullptr)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

void SessionTest::SetUp() {
  // Comes first, so that nothing in a /tmp outside the sandbox is deleted.
  TUNORA_REQUIRE_SANDBOX();
  unlink(kSessionFile);
  unlink(kLockFile);
  tunora_sim::Initialize(dir_ / "sim");
  for (const char* name : {"HTTP_X_FORWARDED_FOR", "HTTP_CLIENT_IP", "USERNAME", "id"}) unsetenv(name);
  setenv("REMOTE_ADDR", "192.0.2.7", 1);
  VLIBCErrSetEx(0, "", 0);
  // Calls and logs are cleared last, after the steps that may add to them.
  tunora_sim::TakeCalls();
  tunora_test::ClearLogs();
}

void SessionTest::TearDown() {
  // googletest runs TearDown after a skipped SetUp too.
  if (!tunora_test::InSandbox()) return;
  // The files may be planted folders or links: remove whatever is there.
  for (const char* path : {kSessionFile, kLockFile})
    if (unlink(path) != 0) rmdir(path);
}

}  // namespace session_test

// Many CGI processes logging in, checking and logging out at once.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_checks.h"
#include "session_fixture.h"
#include "session_id_pattern.h"
#include "tunora_iphone.h"

namespace {

using namespace session_test;

// 32 processes over 8 users make four clients for each user, so sessions of the same user are
// created and ended side by side.
constexpr int kProcesses = 32;
constexpr int kUsers = 8;

// Processes 0, 8, 16 and 24 all become "user0". The name keeps a single digit as long as kUsers is
// at most 10, which the record pattern below relies on.
std::string UserOf(int process) { return "user" + std::to_string(process % kUsers); }

// One process: a session it ends, then one it keeps, every step checked.
// Prints "ended <id>" and "kept <id>" on fd.
void RunClient(int process, int fd, tunora_test::ChildChecks& check) {
  std::string user = UserOf(process);
  std::string report;
  for (const char* kind : {"ended", "kept"}) {
    LoginOutcome outcome = LogIn(user.c_str(), "pw");
    std::string id = CookieId(outcome.output);
    // Without an id the remaining steps have nothing to work on. The failed check is already
    // recorded, and the report then simply lacks this line.
    if (!check.Equal("login", outcome.result, 1) || !check.True("cookie line", !id.empty())) break;
    char name[32] = "";
    check.Equal(("check of " + id).c_str(), TunoraIphoneIsAuthorized(id.c_str(), name, sizeof name),
                TUNORA_AUTHORIZED_USER);
    check.Equal(("user of " + id).c_str(), std::string(name), user);
    if (std::string(kind) == "ended")
      check.Equal(("logout of " + id).c_str(), TunoraIphoneLogout(id.c_str()), TUNORA_LOGOUT_OK);
    report += std::string(kind) + " " + id + "\n";
  }
  // Two short lines fit into the pipe's buffer, so a client can finish before the parent starts to
  // read.
  ssize_t wrote = write(fd, report.data(), report.size());
  (void)wrote;
}

class SessionStress : public SessionTest {};

TEST_F(SessionStress, ParallelCyclesKeepTheFileExact) {
  for (int user = 0; user < kUsers; ++user) AddUser(UserOf(user), "pw");
  std::vector<std::unique_ptr<tunora_test::CheckedChild>> clients;
  std::vector<int> reports;
  // All clients are started before the first report is read; reading inside this loop would make
  // them run one after another.
  for (int process = 0; process < kProcesses; ++process) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    clients.push_back(std::make_unique<tunora_test::CheckedChild>([&](tunora_test::ChildChecks& check) {
      close(report[0]);
      RunClient(process, report[1], check);
    }));
    // Closed before the next fork, so that later clients do not inherit it. The read loop ends
    // only when every copy of the write end is gone.
    close(report[1]);
    reports.push_back(report[0]);
  }

  std::map<std::string, std::string> kept;  // id -> user
  std::set<std::string> ended;
  for (int process = 0; process < kProcesses; ++process) {
    std::string text;
    char chunk[256];
    // Reads until end of file, which comes once the client has closed its end, normally by
    // exiting.
    for (ssize_t got; (got = read(reports[process], chunk, sizeof chunk)) > 0;) text.append(chunk, got);
    close(reports[process]);
    SCOPED_TRACE("process " + std::to_string(process));
    clients[process]->ExpectPassed();
    std::istringstream lines(text);
    for (std::string kind, value; lines >> kind && std::getline(lines >> std::ws, value);) {
      if (kind == "kept") kept[value] = UserOf(process);
      if (kind == "ended") ended.insert(value);
    }
  }
  // Both containers are keyed by id, so an id given out twice would leave fewer than 32 entries.
  EXPECT_EQ(kept.size(), static_cast<size_t>(kProcesses));
  EXPECT_EQ(ended.size(), static_cast<size_t>(kProcesses));

  for (const auto& [id, user] : kept) {
    char name[32] = "";
    EXPECT_EQ(TunoraIphoneIsAuthorized(id.c_str(), name, sizeof name), TUNORA_AUTHORIZED_USER) << id;
    EXPECT_EQ(name, user) << id;
  }
  for (const std::string& id : ended) {
    char name[32] = "";
    EXPECT_EQ(TunoraIphoneIsAuthorized(id.c_str(), name, sizeof name), TUNORA_NOT_AUTHORIZED) << id;
  }

  std::vector<std::string> lines = ReadLines(kSessionFile);
  EXPECT_EQ(lines.size(), kept.size());
  std::set<std::string> seen;
  // \3 demands that the number in group 3 appears a second time. The parentheses around the id
  // pattern are group 2, so that pattern must not contain capturing groups of its own or the
  // numbering shifts.
  const std::regex kRecord("192\\.0\\.2\\.7:(user\\d):(" + tunora_test::SessionIdPattern() +
                           "):(\\d+):\\3:1");
  for (const std::string& line : lines) {
    std::smatch fields;
    ASSERT_TRUE(std::regex_match(line, fields, kRecord)) << line;
    // As many lines as kept ids, no id twice and each one known: together these mean that the file
    // holds exactly the kept sessions, with no record lost and none left from a logout.
    EXPECT_TRUE(seen.insert(fields[2]).second) << "duplicated: " << line;
    EXPECT_EQ(kept.count(fields[2]), 1u) << line;
    EXPECT_EQ(kept[fields[2]], fields[1].str()) << line;
  }
  EXPECT_EQ(ModeOf(kSessionFile), 0600);
}

}  // namespace

/*
 * Checks the calls that append, look up and remove lines in a file by key, both alone and with
 * many processes at work on one file. Most tests build a file with VLIBCFileAddLine or WriteLines,
 * act on it by key, and read it back with ReadLines, which bypasses the calls under test. The
 * later tests fork writers and compare what is left with lines computed from Record, so a lost,
 * torn or doubled line shows up.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "child_checks.h"
#include "sim_fixture.h"
#include "tunora_sim/error_codes.h"

namespace {

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Builds line n with K<n> as its third field, the one lookups match. The first field repeats after
// 250 lines but the key does not, so removing one key takes out one line, and the text expected
// for any n can be computed again later.
std::string Record(int n) {
  return "10.0.0." + std::to_string(n % 250) + ":user" + std::to_string(n) + ":K" + std::to_string(n) +
         ":5:5:1";
}

// Appends the records from first up to, but not including, last. A failed ASSERT_EQ leaves only
// this helper, so the calling test goes on with a shorter file.
void WriteLines(const std::string& path, int first, int last) {
  for (int n = first; n < last; ++n)
    ASSERT_EQ(VLIBCFileAddLine(path.c_str(), nullptr, Record(n).c_str(), 512), 0);
}

class FileLinesTest : public SimTest {};

TEST_F(FileLinesTest, AppendCreatesAPrivateFileAndKeepsOrder) {
  std::string path = Path("sessions");
  // Under this mask a file created with mode 0666 would come out as 0644, so the 0600 below has to
  // come from the call itself.
  umask(022);
  ASSERT_EQ(VLIBCFileAddLine(path.c_str(), nullptr, "a:b:ID1:1:1:1", 512), 0);
  ASSERT_EQ(VLIBCFileAddLine(path.c_str(), nullptr, "c:d:ID2:1:1:1", 512), 0);
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadLines(path), (std::vector<std::string>{"a:b:ID1:1:1:1", "c:d:ID2:1:1:1"}));
}

TEST_F(FileLinesTest, AppendNeverRunsOnFromAnUnterminatedLine) {
  std::string path = Path("sessions");
  // The temporary stream is destroyed at the end of the statement, so the text is in the file
  // before the append looks at it.
  std::ofstream(path) << "a:b:ID1:1";  // last line without its line feed
  ASSERT_EQ(VLIBCFileAddLine(path.c_str(), nullptr, "c:d:ID2:1", 512), 0);
  EXPECT_EQ(ReadLines(path), (std::vector<std::string>{"a:b:ID1:1", "c:d:ID2:1"}));
}

TEST_F(FileLinesTest, KeyIsTheThirdNonEmptyField) {
  struct Case {
    const char* line;
    const char* key;
    // Also the exact result of the lookup, as each file holds a single line.
    int found;
  } cases[] = {
      {"1.2.3.4:alice:ID:9:9:1", "ID", 1},
      {"::1.2.3.4::alice:ID:9", "ID", 1},  // empty pieces are skipped
      {"1.2.3.4:alice:IDX:9", "ID", 0},    // whole field only
      {"1.2.3.4:alice:ID", "ID", 1},       // last field
      {"ID:alice:other", "ID", 0},         // not the first field
      {"1.2.3.4:ID", "ID", 0},             // only two fields
  };
  for (const Case& c : cases) {
    std::string path = Path("k");
    // Path("k") is the same file in each round; without this, lines of earlier cases would still
    // be there to match.
    unlink(path.c_str());
    ASSERT_EQ(VLIBCFileAddLine(path.c_str(), nullptr, c.line, 512), 0);
    char buffer[64] = "untouched";
    EXPECT_EQ(VLIBCFileGetLine(path.c_str(), c.key, buffer, sizeof buffer, 0), c.found) << c.line;
    if (c.found) {
      EXPECT_STREQ(buffer, c.line);
    }
  }
}

TEST_F(FileLinesTest, GetLineCutsToTheBufferAndTerminates) {
  std::string path = Path("sessions");
  WriteLines(path, 0, 3);
  char buffer[8];
  // Leaves no zero byte in the buffer, so the terminator must come from the call.
  memset(buffer, 'x', sizeof buffer);
  // Record(1) has 23 characters and its key starts at offset 15, past the 7 that fit beside the
  // terminator. The match is thus made on the whole line, and only the copy is cut.
  EXPECT_GT(VLIBCFileGetLine(path.c_str(), "K1", buffer, sizeof buffer, 0), 0);
  EXPECT_EQ(std::string(buffer), Record(1).substr(0, 7));
  EXPECT_EQ(VLIBCFileGetLine(path.c_str(), "K7", buffer, sizeof buffer, 0), 0);
}

TEST_F(FileLinesTest, SetLineRemovesEveryLineWithTheKey) {
  std::string path = Path("sessions");
  for (const char* line : {"a:u:ID1:1", "b:u:ID2:1", "c:u:ID1:2", "d:u:ID3:1"})
    ASSERT_EQ(VLIBCFileAddLine(path.c_str(), nullptr, line, 512), 0);
  // The result is the number of lines removed, here the first and third. A key that matches
  // nothing gives 0, which is no error and leaves the lines as they were.
  EXPECT_EQ(VLIBCFileSetLine(path.c_str(), "ID1", nullptr, 0), 2);
  EXPECT_EQ(ReadLines(path), (std::vector<std::string>{"b:u:ID2:1", "d:u:ID3:1"}));
  EXPECT_EQ(VLIBCFileSetLine(path.c_str(), "ID9", nullptr, 0), 0);
  EXPECT_EQ(ReadLines(path).size(), 2u);
  // Checked after the removals, as the file must still be private once its content has been
  // rewritten.
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // No temporary file is left beside it.
  EXPECT_EQ(access(Path(".sessions").c_str(), F_OK), -1);
}

TEST_F(FileLinesTest, MissingFileIsError0x900) {
  std::string path = Path("absent");
  char buffer[32];
  EXPECT_LT(VLIBCFileGetLine(path.c_str(), "K", buffer, sizeof buffer, 0), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_FILE_OPEN);
  // Clears the code left by the lookup, so that the second check proves the removal sets it too.
  VLIBCErrSetEx(0, "", 0);
  EXPECT_LT(VLIBCFileSetLine(path.c_str(), "K", nullptr, 0), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_FILE_OPEN);
  // Neither a lookup nor a removal may create the file.
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

TEST_F(FileLinesTest, SymbolicLinkIsNeverFollowed) {
  std::string target = Path("target");
  std::string link = Path("link");
  WriteLines(target, 0, 2);
  // The target is a valid file that holds K1, so the failures below are due to the link alone. The
  // final count shows that nothing was added to or removed from the target through it.
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  char buffer[64];
  EXPECT_EQ(VLIBCFileAddLine(link.c_str(), nullptr, "x:y:K9", 512), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_FILE_OPEN);
  EXPECT_LT(VLIBCFileGetLine(link.c_str(), "K1", buffer, sizeof buffer, 0), 0);
  EXPECT_LT(VLIBCFileSetLine(link.c_str(), "K1", nullptr, 0), 0);
  EXPECT_EQ(ReadLines(target).size(), 2u);
}

TEST_F(FileLinesTest, BadParametersFail) {
  std::string path = Path("sessions");
  char buffer[8];
  // A line feed inside the text would make two lines out of one record, so the call refuses it.
  EXPECT_EQ(VLIBCFileAddLine(path.c_str(), nullptr, "two\nlines", 512), -1);
  EXPECT_EQ(VLIBCErrGet(), tunora_sim::kErrBadParameter);
  EXPECT_EQ(VLIBCFileAddLine(nullptr, nullptr, "x", 512), -1);
  EXPECT_LT(VLIBCFileGetLine(path.c_str(), nullptr, buffer, sizeof buffer, 0), 0);
  EXPECT_LT(VLIBCFileGetLine(path.c_str(), "K", buffer, 0, 0), 0);
  // The refused append must fail before it creates the file.
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

// Eight processes append their own lines while eight remove preset ones.
TEST_F(FileLinesTest, ConcurrentAppendersAndRemoversLoseNothing) {
  // Each of the 8 removers has 40 preset lines to itself, which makes 320 in the preset.
  constexpr int kProcesses = 16, kPerProcess = 40, kPreset = 8 * kPerProcess;
  std::string path = Path("sessions");
  WriteLines(path, 0, kPreset);
  std::vector<std::unique_ptr<tunora_test::CheckedChild>> children;
  for (int p = 0; p < kProcesses; ++p) {
    // p can be captured by reference because the constructor forks and runs the body in the child,
    // whose copy of p stays as it was at the fork while the parent's loop moves on.
    children.push_back(std::make_unique<tunora_test::CheckedChild>([&](tunora_test::ChildChecks& check) {
      for (int i = 0; i < kPerProcess; ++i) {
        if (p % 2 == 0) {
          // Even p only, with numbers from 320 up: p = 2 appends 400 to 439. No two appenders
          // share a line, and no remover looks for one of these keys.
          std::string line = Record(kPreset + p * kPerProcess + i);
          check.Equal(("append " + line).c_str(), VLIBCFileAddLine(path.c_str(), nullptr, line.c_str(), 512),
                      0);
        } else {
          // Odd p only: p = 3 removes K40 to K79. The ranges cover the preset without overlap, so
          // each removal must find exactly one line whatever the other processes do.
          std::string key = "K" + std::to_string((p / 2) * kPerProcess + i);
          check.Equal(("remove " + key).c_str(), VLIBCFileSetLine(path.c_str(), key.c_str(), nullptr, 0), 1);
        }
      }
    }));
  }
  for (auto& child : children) child->ExpectPassed();
  // Left: the lines of the preset not removed (none) and every appended one.
  std::vector<std::string> expected;
  for (int p = 0; p < kProcesses; p += 2)
    for (int i = 0; i < kPerProcess; ++i) expected.push_back(Record(kPreset + p * kPerProcess + i));
  // The order in which the appends land depends on scheduling, so both lists are sorted before
  // they are compared.
  std::vector<std::string> lines = ReadLines(path);
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
}

// A remover killed at any moment leaves the file whole: the preset with
// some first keys removed, never a partial line or a mix.
TEST_F(FileLinesTest, KilledRemoverLeavesOldOrNewContent) {
  constexpr int kLines = 300;
  std::string path = Path("sessions");
  for (int round = 0; round < 5; ++round) {
    unlink(path.c_str());
    WriteLines(path, 0, kLines);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so it never returns into the test or runs the fixture's
    // cleanup on the folder it shares with the parent.
    if (pid == 0) {
      for (int n = 0; n < kLines; ++n)
        VLIBCFileSetLine(path.c_str(), ("K" + std::to_string(n)).c_str(), nullptr, 0);
      _exit(0);
    }
    // Let it get going, then kill it at a different point each round.
    for (struct stat now = before; now.st_ino == before.st_ino;) ASSERT_EQ(stat(path.c_str(), &now), 0);
    // From 0 to 6000 microseconds over the five rounds.
    usleep(static_cast<useconds_t>(round * 1500));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_LT(lines.size(), static_cast<size_t>(kLines));
    // Keys go in order from K0, so the line count tells which is first: 297 lines left must start
    // with Record(3).
    int first = kLines - static_cast<int>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], Record(first + static_cast<int>(i)));
  }
}

// Removers killed before their rename leave their fresh copies behind: none
// is ever readable by others, and the next removal clears them all.
TEST_F(FileLinesTest, KilledRemoversLeaveNoCopyBehind) {
  std::string path = Path("sessions");
  std::string folder = path.substr(0, path.rfind('/'));
  WriteLines(path, 0, 3000);
  for (int round = 0; round < 20; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The loop has no end, so only the kill stops this child. Each round starts again at K0, and
      // keys removed in earlier rounds just match nothing.
      for (int n = 0;; ++n) VLIBCFileSetLine(path.c_str(), ("K" + std::to_string(n)).c_str(), nullptr, 0);
    }
    usleep(static_cast<useconds_t>(200 + round * 300));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // An old leftover as a careless writer would have made it, and files
  // that only look alike, which stay.
  std::string planted = folder + "/.sessions.Ab12Cd";
  std::ofstream(planted) << Record(1) << "\n";
  chmod(planted.c_str(), 0644);
  for (const char* other : {"/.sessions.keep", "/.sessions.toolong1", "/sessions.Ab12Cd"})
    std::ofstream(folder + other) << "other\n";

  // Lists the names shaped like a leftover copy: ".sessions." is 10 characters and 6 more make 16.
  // The three lookalikes fall out, two by their length and one by its missing dot.
  auto copies = [&] {
    std::vector<std::string> found;
    std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(folder.c_str()), closedir);
    while (struct dirent* entry = readdir(entries.get())) {
      std::string name = entry->d_name;
      if (name.size() == 16 && name.rfind(".sessions.", 0) == 0) found.push_back(name);
    }
    return found;
  };
  for (const std::string& name : copies()) {
    // This one was given mode 0644 above, so it would fail the check on purpose-made copies.
    if (name == ".sessions.Ab12Cd") continue;
    struct stat status;
    ASSERT_EQ(stat((folder + "/" + name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u) << name << " is readable by others";
  }
  // K2999 is the last key, which the removers come to last. The removal has to succeed here, since
  // it is also what clears the leftovers.
  ASSERT_EQ(VLIBCFileSetLine(path.c_str(), "K2999", nullptr, 0), 1);
  EXPECT_EQ(copies(), std::vector<std::string>{});
  for (const char* other : {"/.sessions.keep", "/.sessions.toolong1", "/sessions.Ab12Cd"})
    EXPECT_EQ(access((folder + other).c_str(), F_OK), 0) << other;
}

}  // namespace

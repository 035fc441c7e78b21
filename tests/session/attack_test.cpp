// Files another local user could plant at the session file's path in the
// shared /tmp: none is written through, none lets anyone in.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/system_sdk.h"
#include "session_fixture.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"

namespace {

using namespace session_test;
using tunora_test::TakeLogLines;

// The victim exists with known content and mode; the absent path is never created by the test, so
// its appearance means that something wrote through a link.
constexpr char kVictim[] = "/tmp/elsewhere/victim";
constexpr char kAbsent[] = "/tmp/elsewhere/absent";
// A well-formed record for bob, who is made an administrator below: if the planted file were read,
// the id would be accepted.
const std::vector<std::string> kPlanted = {"10.6.6.6:bob:Planted.Id.66:1:1:1"};

// The inner block closes and flushes the stream before the mode is set. The chmod makes the mode
// independent of the umask.
void WriteFile(const char* path, const std::vector<std::string>& lines, mode_t mode) {
  {
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
  }
  ASSERT_EQ(chmod(path, mode), 0);
}

struct Plant {
  const char* label;
  void (*make)();
  const char* outside;  // the file that must stay as it was
};

// Lambdas without captures, so they convert to the plain function pointer in make.
const Plant kPlants[] = {
    {"symbolic link", [] { ASSERT_EQ(symlink(kVictim, kSessionFile), 0); }, kVictim},
    {"dangling symbolic link", [] { ASSERT_EQ(symlink(kAbsent, kSessionFile), 0); }, kVictim},
    {"hard link", [] { ASSERT_EQ(link(kVictim, kSessionFile), 0); }, kVictim},
    {"foreign owner",
     [] {
       // Content and mode are ordinary, which leaves the owner as the reason to refuse the file.
       WriteFile(kSessionFile, kPlanted, 0644);
       ASSERT_EQ(chown(kSessionFile, 4242, 4242), 0);
     },
     kSessionFile},
    {"fifo", [] { ASSERT_EQ(mkfifo(kSessionFile, 0666), 0); }, kVictim},
};

class SessionAttack : public SessionTest {};

TEST_F(SessionAttack, PlantedSessionFilesAreNeverUsed) {
  TUNORA_REQUIRE_ROOT();  // for the foreign owner
  AddUser("alice", "wonder");
  AddUser("bob", "pw", MakeAdministrator);
  ASSERT_TRUE(mkdir("/tmp/elsewhere", 0755) == 0 || errno == EEXIST);
  for (const Plant& plant : kPlants) {
    // Written afresh for each plant, so damage from one round cannot show up in the next.
    WriteFile(kVictim, kPlanted, 0644);
    plant.make();
    char userName[32] = "";
    // Resets the error, so the file-open error expected below must come from this check.
    VLIBCErrSetEx(0, "", 0);
    // On the fifo, a blocking open for reading would hang here, as nobody writes to it.
    EXPECT_EQ(TunoraIphoneIsAuthorized("Planted.Id.66", userName, sizeof userName), TUNORA_NOT_AUTHORIZED)
        << plant.label;
    EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_FILE_OPEN) << plant.label;
    EXPECT_EQ(TunoraIphoneLogout("Planted.Id.66"), TUNORA_LOGOUT_OK) << plant.label;

    LoginOutcome outcome = LogIn("alice", "wonder");
    EXPECT_EQ(outcome.result, 1) << plant.label;
    EXPECT_EQ(outcome.output, "") << plant.label;
    // Taken after all three calls, so these two lines also show that the check and the logout
    // logged nothing.
    EXPECT_EQ(TakeLogLines(), (std::vector<std::string>{"tunora_iphone (N) VLIBCFileAddLine Failed.",
                                                        "tunora_iphone (N) LoginAddUser failed."}))
        << plant.label;

    EXPECT_EQ(ReadLines(plant.outside), kPlanted) << plant.label;
    // A logout or login that tightened the mode would show as 0600, above all through the hard
    // link.
    EXPECT_EQ(ModeOf(plant.outside), 0644) << plant.label;
    EXPECT_EQ(ModeOf(kAbsent), -1) << plant.label;
    // Removes the plant and not what it points to. The next plant could not be made while this one
    // exists.
    ASSERT_EQ(unlink(kSessionFile), 0);
  }
}

}  // namespace

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "include/tunora_iphone.h"
#include "platform/music_library.h"
#include "sim_fixture.h"
#include "tunora_sim/error_codes.h"

namespace {

using tunora_sim::UserSpec;

class AccountsTest : public SimTest {
 protected:
  void SetUp() override {
    // The base class goes first, since the accounts below are written into the root it prepares.
    SimTest::SetUp();
    UserSpec alice;
    alice.name = "alice";
    alice.password = "s3cret pass";
    alice.personalLibrary = true;
    aliceUid_ = tunora_sim::AddUser(alice);
    UserSpec boss;
    boss.name = "boss";
    boss.password = "boss";
    boss.administrator = true;
    boss.expired = true;
    boss.appPrivilege = false;
    boss.musicPermission = false;
    // An id given by hand, far above the automatic ones; the next automatic id is expected to
    // follow it.
    boss.uid = 5000;
    tunora_sim::AddUser(boss);
  }
  uid_t aliceUid_ = 0;
};

TEST_F(AccountsTest, UsersGetIdsFoldersAndUniqueNames) {
  EXPECT_EQ(aliceUid_, 1001u);
  UserSpec carol;
  carol.name = "carol";
  // The next id is one above the highest in use: boss holds 5000, so carol gets 5001 and not 1002.
  EXPECT_EQ(tunora_sim::AddUser(carol), 5001u);
  EXPECT_THROW(tunora_sim::AddUser(carol), std::runtime_error);
  carol.name = "../x";
  EXPECT_THROW(tunora_sim::AddUser(carol), std::runtime_error);

  std::optional<tunora_sim::UserInfo> found = tunora_sim::FindUser("alice");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->uid, 1001u);
  // The password does not come back from a lookup. A spec that was found, changed and passed to
  // UpdateUser therefore carries an empty one, which leaves the stored password as it is.
  EXPECT_TRUE(found->spec.password.empty());
  struct stat status;
  EXPECT_EQ(stat(found->spec.preferenceFolder.c_str(), &status), 0);
  EXPECT_EQ(stat(found->spec.personalLibraryFolder.c_str(), &status), 0);
  // alice, boss and carol: the two refused calls above added nothing.
  EXPECT_EQ(tunora_sim::ListUsers().size(), 3u);

  tunora_sim::RemoveUser("carol");
  EXPECT_FALSE(tunora_sim::FindUser("carol"));
}

TEST_F(AccountsTest, PasswordIsStoredOnlyAsACryptHash) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "root/appliance.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT hash FROM users WHERE name = 'alice'", -1, &query, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  // Copied into a string because SQLite owns the text and frees it when the statement is
  // finalized.
  std::string hash = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
  sqlite3_finalize(query);
  sqlite3_close(db);
  // rfind with position 0 can match only at the start, so this asks for a prefix; "$6$" marks a
  // SHA-512 crypt hash.
  EXPECT_EQ(hash.rfind("$6$", 0), 0u);
  EXPECT_EQ(hash.find("s3cret"), std::string::npos);
}

// The database holds every account's password hash: only its owner reads
// it, the write-ahead files included, and a database made readable to others
// before is made private when the admin side opens it again.
TEST_F(AccountsTest, TheAccountDatabaseIsItsOwnersAlone) {
  std::string root = dir_ / "root";
  auto expectPrivate = [&root](const char* when) {
    int seen = 0;
    for (const char* name : {"appliance.db", "appliance.db-wal", "appliance.db-shm"}) {
      struct stat status;
      if (stat((root + "/" + name).c_str(), &status) != 0) continue;
      ++seen;
      EXPECT_EQ(status.st_mode & 0777, 0600u) << name << " " << when;
    }
    EXPECT_GT(seen, 0) << when;
  };
  expectPrivate("when made");
  ASSERT_EQ(chmod((root + "/appliance.db").c_str(), 0644), 0);
  tunora_sim::Initialize(root);
  UserSpec dana;
  dana.name = "dana";
  tunora_sim::AddUser(dana);
  expectPrivate("when opened again");
}

TEST_F(AccountsTest, LoginTestChecksTheHash) {
  struct Case {
    const char* user;
    const char* password;
    int result;
  } cases[] = {
      {"alice", "s3cret pass", 1},  {"alice", "s3cret", 0}, {"alice", "", 0},
      {"nobody", "s3cret pass", 0}, {"alice", nullptr, -1}, {nullptr, "x", -1},
  };
  // A wrong password and an unknown user both give 0. A null in the record, or a null record,
  // gives -1.
  for (const Case& c : cases) {
    _LOGIN_REC record{c.user, c.password, nullptr, 0};
    EXPECT_EQ(VanoCgiTestLoginEx(&record, "vano_no_otp_auth", "Tunora"), c.result)
        << (c.user ? c.user : "null") << "/" << (c.password ? c.password : "null");
  }
  EXPECT_EQ(VanoCgiTestLoginEx(nullptr, "vano_no_otp_auth", "Tunora"), -1);

  // A new password replaces the old; an empty one keeps it.
  UserSpec alice = tunora_sim::FindUser("alice")->spec;
  alice.password = "new";
  tunora_sim::UpdateUser(alice);
  // Cleared so that only the administrator flag changes; the login below must still accept "new".
  alice.password.clear();
  alice.administrator = true;
  tunora_sim::UpdateUser(alice);
  _LOGIN_REC record{"alice", "new", nullptr, 0};
  EXPECT_EQ(VanoCgiTestLoginEx(&record, "vano_no_otp_auth", "Tunora"), 1);
  EXPECT_EQ(VLIBGroupIsAdminGroupMem("alice", 0), 1);
}

TEST_F(AccountsTest, ExpiryCheck) {
  EXPECT_EQ(VANOUserCheckExpired("alice"), 0);
  EXPECT_EQ(VANOUserCheckExpired("boss"), 1);
  EXPECT_LT(VANOUserCheckExpired("nobody"), 0);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_USER_EXPIRY);
}

TEST_F(AccountsTest, RightsFollowTheAccount) {
  const char* privilege = "VANO.XWS.Tunora.Application";
  EXPECT_EQ(VLIBAppPrivUserHas("alice", privilege, "0.0.0.0"), 1);
  EXPECT_EQ(VLIBAppPrivUserHas("alice", "VANO.Other", "0.0.0.0"), 0);
  EXPECT_EQ(VLIBAppPrivUserHas("boss", privilege, "0.0.0.0"), 0);
  EXPECT_EQ(VLIBAppPrivUserHas("nobody", privilege, "0.0.0.0"), 0);

  EXPECT_EQ(VLIBGroupIsAdminGroupMem("boss", 0), 1);
  EXPECT_EQ(VLIBGroupIsAdminGroupMem("alice", 0), 0);
  // This call tells an unknown user, -1 with an error code, from a user who is not an
  // administrator, 0. The privilege call above answers 0 for both.
  EXPECT_EQ(VLIBGroupIsAdminGroupMem("nobody", 0), -1);
  EXPECT_EQ(VLIBCErrGet(), tunora_sim::kErrUnknownUser);

  // Loads the permissions before the lookups that follow.
  EXPECT_EQ(AudioUsers::InitUserPermission(), 0);
  EXPECT_NE(AudioUsers::GetUserPermission("alice"), 0);
  EXPECT_EQ(AudioUsers::GetUserPermission("boss"), 0);
  EXPECT_EQ(AudioUsers::GetUserPermission("nobody"), 0);

  EXPECT_NE(IsPersonalLibEnabled("alice"), 0);
  EXPECT_EQ(IsPersonalLibEnabled("boss"), 0);
  EXPECT_EQ(IsPersonalLibEnabled("nobody"), 0);
}

// The rights and faults that the calls under the library's session lock ask
// for come from small files kept in step with the database; a root without
// those files answers rights the same from the database, and has no faults
// (only the file SetFault writes arms one).
TEST_F(AccountsTest, RightsAndFaultsFollowEveryChangeWithOrWithoutTheirFiles) {
  const char* privilege = "VANO.XWS.Tunora.Application";
  for (bool files : {true, false}) {
    SCOPED_TRACE(files ? "from the files" : "from the database");
    auto apply = [&](bool appPrivilege, bool administrator) {
      UserSpec alice = tunora_sim::FindUser("alice")->spec;
      alice.appPrivilege = appPrivilege;
      alice.administrator = administrator;
      tunora_sim::UpdateUser(alice);
      if (!files) {
        unlink(Path("root/rights.txt").c_str());
        unlink(Path("root/faults.txt").c_str());
      }
    };
    apply(false, true);
    EXPECT_EQ(VLIBAppPrivUserHas("alice", privilege, "0.0.0.0"), 0);
    EXPECT_EQ(VLIBGroupIsAdminGroupMem("alice", 0), 1);
    apply(true, false);
    EXPECT_EQ(VLIBAppPrivUserHas("alice", privilege, "0.0.0.0"), 1);
    EXPECT_EQ(VLIBGroupIsAdminGroupMem("alice", 0), 0);

    tunora_sim::SetFault("VLIBGroupIsAdminGroupMem", -1, 0x0B00);
    apply(true, false);
    EXPECT_EQ(VLIBGroupIsAdminGroupMem("alice", 0), files ? -1 : 0);
    if (files) {
      EXPECT_EQ(VLIBCErrGet(), 0x0B00);
    }
    tunora_sim::ClearFaults();
    apply(true, false);
    EXPECT_EQ(VLIBGroupIsAdminGroupMem("alice", 0), 0);
  }
  tunora_sim::RemoveUser("alice");
  EXPECT_EQ(VLIBAppPrivUserHas("alice", privilege, "0.0.0.0"), 0);
  EXPECT_EQ(VLIBGroupIsAdminGroupMem("alice", 0), -1);
  EXPECT_EQ(VLIBCErrGet(), tunora_sim::kErrUnknownUser);
}

TEST_F(AccountsTest, IdsAndFolders) {
  EXPECT_EQ(GetUserIdFromName("alice"), 1001u);
  EXPECT_EQ(GetUserIdFromName("boss"), 5000u);
  // uid_t is unsigned, so the "not found" value is -1 converted to the largest id.
  EXPECT_EQ(GetUserIdFromName("nobody"), static_cast<uid_t>(-1));

  std::string preference = tunora_sim::FindUser("alice")->spec.preferenceFolder;
  std::string library = tunora_sim::FindUser("alice")->spec.personalLibraryFolder;
  char buffer[4096];
  ASSERT_EQ(VANOUserPreferenceDirGet("alice", buffer, 4095), 0);
  EXPECT_EQ(buffer, preference);
  // A size equal to the path's length is one byte short, because the terminator needs room as
  // well.
  EXPECT_EQ(VANOUserPreferenceDirGet("alice", buffer, static_cast<int>(preference.size())), -1);
  EXPECT_EQ(VLIBCErrGet(), tunora_sim::kErrBufferTooSmall);
  EXPECT_EQ(VANOUserPreferenceDirGet("nobody", buffer, 4095), -1);

  ASSERT_TRUE(AudioFile::GetPersonalLibraryFolderPath("alice", buffer, 4096));
  EXPECT_EQ(buffer, library);
  EXPECT_FALSE(AudioFile::GetPersonalLibraryFolderPath("nobody", buffer, 4096));
}

TEST_F(AccountsTest, MissingDatabaseIsAnError) {
  tunora_test::TempDir empty;
  // The fixture has already used its own root by now, so the calls pass only if they look the
  // variable up again.
  setenv(tunora_sim::kRootVariable, empty.path().c_str(), 1);
  EXPECT_LT(VANOUserCheckExpired("alice"), 0);
  EXPECT_EQ(VLIBCErrGet(), tunora_sim::kErrDatabase);
  EXPECT_EQ(GetUserIdFromName("alice"), static_cast<uid_t>(-1));
  // sqlite3_open creates a missing database by default; a mere query must not leave one behind.
  EXPECT_EQ(access((empty / "appliance.db").c_str(), F_OK), -1);
}

}  // namespace

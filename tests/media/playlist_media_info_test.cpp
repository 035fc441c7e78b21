/*
 * Tests how a playlist id, PLSID followed by six fields, leads to one entry copied into the
 * caller's record. The playlist file is found by number or, for a personal playlist without one,
 * by name in the user's preference folder; the recorded platform calls show which way was taken.
 * Two platform functions are wrapped here to note the effective ids they run with before passing
 * the call on. The tests that change ids do so in a child process, because such a change would
 * stay with the tests that follow.
 */
#include "media/playlist_media_info.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "child_checks.h"
#include "media/playlist_records.h"
#include "media_fixture.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"
#include "tunora_sim/admin.h"

// The effective ids the preference folder and the playlist file were looked
// up with: these wrap the stand-in's operations of the same names.
namespace {
// 12345 is neither root's id nor one the tests switch to, so a wrapper that was not called shows
// up in the comparisons.
uid_t preferenceEuid = 12345;
gid_t preferenceEgid = 12345;
uid_t parseEuid = 12345;

// Finds the next definition of name in the loader's search order after this one. A wrapper has to
// go through it, since a call by name would lead back to the wrapper itself. The cast is not
// checked, so Function must match the real signature.
template <typename Function>
Function* Next(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int VANOUserPreferenceDirGet(const char* userName, char* buffer, int size) {
  preferenceEuid = geteuid();
  preferenceEgid = getegid();
  // Looked up on the first call and kept for later ones.
  static auto* next = Next<int(const char*, char*, int)>("VANOUserPreferenceDirGet");
  return next(userName, buffer, size);
}

extern "C" _PLAYLIST_REC* VANOPlaylistParseByPath(uid_t userId, const char* path, int flags, int* count,
                                                  int first, int limit, const char* filter, int resolve) {
  parseEuid = geteuid();
  static auto* next = Next<_PLAYLIST_REC*(uid_t, const char*, int, int*, int, int, const char*, int)>(
      "VANOPlaylistParseByPath");
  return next(userId, path, flags, count, first, limit, filter, resolve);
}

namespace {

using tunora_test::TakeLogLines;
using tunora_test::Titles;

// This separator does not contain the mixed list's _VANOSPTR_, so a playlist id survives the
// splitting of such a list in one piece.
constexpr char kSeparator[] = "_VANOPLSSPTR_";

// Puts the separator before each field, so {"3", "0"} gives PLSID_VANOPLSSPTR_3_VANOPLSSPTR_0. The
// number of fields is not checked, which lets tests build ids that are too short or too long.
std::string EntryId(std::vector<std::string> fields) {
  std::string id = "PLSID";
  for (const std::string& field : fields) id += kSeparator + field;
  return id;
}

class PlaylistMediaInfoTest : public tunora_test::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    // Each title carries its position in the playlist, so the title of a copied record shows which
    // entry was taken.
    sharedNumber_ = AddPlaylist("shared", "Party", {"s0", "s1", "s2", "s3"});
    personalNumber_ = AddPlaylist("personal", "Mine", {"p0", "p1"});
    preferenceFolder_ = tunora_sim::FindUser("alice")->spec.preferenceFolder;
    mkdir((preferenceFolder_ + "/playlists").c_str(), 0755);
    // This playlist is a bare file that was not given a number, so the tests reach it by name.
    std::ofstream(preferenceFolder_ + "/playlists/Road trip.m3u") << "/music/r0.mp3\n/music/r1.mp3\n";
    tunora_sim::TakeCalls();
  }

  // Returns the playlist's number, which goes into the first field of an id for a shared playlist
  // and into the second for a personal one. Only a personal playlist gets alice as its owner.
  int AddPlaylist(const std::string& kind, const std::string& name, const std::vector<std::string>& titles) {
    tunora_sim::PlaylistSpec playlist;
    playlist.kind = kind;
    playlist.owner = kind == "personal" ? "alice" : "";
    playlist.name = name;
    for (const std::string& title : titles) playlist.entries.push_back("/music/" + title + ".mp3");
    return tunora_sim::AddPlaylist(playlist);
  }

  std::string Uid() const { return std::to_string(aliceUid_); }

  int sharedNumber_ = 0;
  int personalNumber_ = 0;
  std::string preferenceFolder_;
};

TEST_F(PlaylistMediaInfoTest, CopiesTheOneEntryAtThePosition) {
  // Fields four and five, 2 and 3, reach the parser as its first and limit arguments. The last
  // field is the position in the whole playlist and not in the part that starts at 2, so 3 means
  // s3.
  std::string id = EntryId({std::to_string(sharedNumber_), "0", "no", "2", "3", "3"});
  _PLAYLIST_REC next = {};
  _PLAYLIST_REC record = {};
  record.pNext = &next;
  ASSERT_TRUE(GetPlaylistMediaInfo("alice", id.c_str(), &record));
  EXPECT_STREQ(record.szTitle, "s3");
  EXPECT_STREQ(record.szPath, "/music/s3.mp3");
  // The caller's link survives the copy, so the record may already be part of a list.
  EXPECT_EQ(record.pNext, &next);
  std::vector<std::string> calls = tunora_sim::TakeCalls();
  ASSERT_EQ(calls.size(), 5u) << ::testing::PrintToString(calls);
  EXPECT_EQ(calls[0], "GetUserIdFromName(alice)");
  EXPECT_EQ(calls[1], "VANOUtils::StringExplode(" + id + ", _VANOPLSSPTR_)");
  EXPECT_EQ(calls[2],
            "VANOPlaylistPathGet(shared, " + Uid() + ", " + std::to_string(sharedNumber_) + ", 4095)");
  // The path in the middle depends on the test's root folder, so only the text before the first
  // comma and from .m3u onwards is compared.
  EXPECT_EQ(calls[3].substr(0, calls[3].find(',')), "VANOPlaylistParseByPath(" + Uid());
  EXPECT_EQ(calls[3].substr(calls[3].find(".m3u")), ".m3u, 0, 0, 2, 3, *, 1)");
  EXPECT_EQ(calls[4], "VANOPlaylistRecFree(rec)");
  EXPECT_TRUE(TakeLogLines().empty());
}

// Which playlist an id names.
TEST_F(PlaylistMediaInfoTest, FindsThePlaylistFile) {
  std::string shared = std::to_string(sharedNumber_);
  std::string personal = std::to_string(personalNumber_);
  struct Case {
    std::vector<std::string> fields;
    std::string pathCall;  // "" when the file is found by name
    const char* title;
  } cases[] = {
      {{shared, "0", "no", "0", "0", "1"}, "VANOPlaylistPathGet(shared, " + Uid() + ", " + shared, "s1"},
      {{shared, personal, "Yes", "0", "0", "2"},
       "VANOPlaylistPathGet(shared, " + Uid() + ", " + shared,
       "s2"},
      {{"Road trip", personal, "yes", "0", "0", "1"},  // by id: field 2 is ignored
       "VANOPlaylistPathGet(personal, " + Uid() + ", " + personal,
       "p1"},
      {{"Road trip", "0", "yes", "0", "0", "1"}, "", "r1"},
      {{"Road trip", "-4", "yes", "0", "0", "0"}, "", "r0"},
  };
  // The third field chooses the library, and only a lower-case "yes" means personal: "Yes" in the
  // second case still opens the shared playlist. For a personal playlist a second field above 0 is
  // its number; with 0 or -4 the first field is taken as a name, and .m3u is added to it.
  for (const Case& c : cases) {
    SCOPED_TRACE(EntryId(c.fields));
    _PLAYLIST_REC record = {};
    ASSERT_TRUE(GetPlaylistMediaInfo("alice", EntryId(c.fields).c_str(), &record));
    EXPECT_STREQ(record.szTitle, c.title);
    std::vector<std::string> calls = tunora_sim::TakeCalls();
    std::string found = ::testing::PrintToString(calls);
    // Each branch also checks that the other way of finding the file was not tried.
    if (c.pathCall.empty()) {
      EXPECT_NE(found.find("VANOUserPreferenceDirGet(alice, 4095)"), std::string::npos) << found;
      EXPECT_NE(found.find(preferenceFolder_ + "/playlists/Road trip.m3u, 0, 0, 0, 0, *, 1"),
                std::string::npos)
          << found;
      EXPECT_EQ(found.find("VANOPlaylistPathGet"), std::string::npos) << found;
    } else {
      // The closing size argument also ends the number, so playlist 1 cannot pass for playlist 12.
      EXPECT_NE(found.find(c.pathCall + ", 4095)"), std::string::npos) << found;
      EXPECT_EQ(found.find("VANOUserPreferenceDirGet"), std::string::npos) << found;
    }
  }
}

TEST_F(PlaylistMediaInfoTest, FailuresAndTheirLines) {
  std::string shared = std::to_string(sharedNumber_);
  struct Case {
    std::string id;
    std::vector<std::string> lines;
  } cases[] = {
      {EntryId({shared, "0", "no", "0", "0"}),
       {"tunora_iphone:N bad playlist id=" + EntryId({shared, "0", "no", "0", "0"})}},
      {EntryId({shared, "0", "no", "0", "0", "1", "1"}),
       {"tunora_iphone:N bad playlist id=" + EntryId({shared, "0", "no", "0", "0", "1", "1"})}},
      {"PLSID", {"tunora_iphone:N bad playlist id=PLSID"}},
      {EntryId({"999", "0", "no", "0", "0", "0"}), {"tunora_iphone:N Failed to get playlist path."}},
      {EntryId({"0", "999", "yes", "0", "0", "0"}), {"tunora_iphone:N Failed to get playlist path."}},
      // Positions outside the entries, a missing file: no line of their own.
      {EntryId({shared, "0", "no", "0", "0", "4"}), {}},
      {EntryId({shared, "0", "no", "0", "0", "-1"}), {}},
      {EntryId({"No such list", "0", "yes", "0", "0", "0"}), {}},
  };
  // The id needs exactly six fields, so five, seven or none are refused before any playlist is
  // looked up. The shared playlist has positions 0 to 3, which makes 4 and -1 the nearest ones
  // outside it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    _PLAYLIST_REC record = {};
    EXPECT_FALSE(GetPlaylistMediaInfo("alice", c.id.c_str(), &record));
    EXPECT_EQ(TakeLogLines(), c.lines);
    // A parsed list always goes back, also when the position is outside it.
    std::vector<std::string> calls = tunora_sim::TakeCalls();
    bool parsed = std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
      return call.rfind("VANOPlaylistParseByPath", 0) == 0;
    });
    bool freed = std::find(calls.begin(), calls.end(), "VANOPlaylistRecFree(rec)") != calls.end();
    // A missing file is left out of this check, since the parser is called for it but has no list
    // to give back.
    if (c.id.find("No such") == std::string::npos) {
      EXPECT_EQ(parsed, freed) << ::testing::PrintToString(calls);
    }
  }

  _PLAYLIST_REC record = {};
  // A failed split has its own log line, apart from the one for a wrong number of fields.
  tunora_sim::SetFault("VANOUtils::StringExplode", 0);
  std::string id = EntryId({shared, "0", "no", "0", "0", "0"});
  EXPECT_FALSE(GetPlaylistMediaInfo("alice", id.c_str(), &record));
  EXPECT_EQ(TakeLogLines(),
            std::vector<std::string>{"tunora_iphone:N failed to explode pszPlaylistId. id=" + id});
}

// A name must be a single file name. One with a slash ends the call without a log line, before the
// preference folder is asked for, and that holds for a subfolder of the playlists folder as well.
TEST_F(PlaylistMediaInfoTest, ANameWithASlashTouchesNothing) {
  _PLAYLIST_REC record = {};
  for (const char* name : {"../../etc/passwd", "sub/Road trip", "/"}) {
    EXPECT_FALSE(GetPlaylistMediaInfo("alice", EntryId({name, "0", "yes", "0", "0", "0"}).c_str(), &record));
    std::vector<std::string> calls = tunora_sim::TakeCalls();
    EXPECT_EQ(calls.size(), 2u) << ::testing::PrintToString(calls);  // the user id and the split only
  }
  EXPECT_TRUE(TakeLogLines().empty());
}

TEST_F(PlaylistMediaInfoTest, APreferenceFolderIsNeeded) {
  std::string id = EntryId({"Road trip", "0", "yes", "0", "0", "0"});
  _PLAYLIST_REC record = {};
  tunora_sim::SetFault("VANOUserPreferenceDirGet", -1);
  EXPECT_FALSE(GetPlaylistMediaInfo("alice", id.c_str(), &record));
  // The fault has to go first, or the second failure would not come from the missing folder.
  tunora_sim::ClearFaults();
  // Starts from the user's current settings so that only the folder changes.
  tunora_sim::UserSpec alice = tunora_sim::FindUser("alice")->spec;
  alice.preferenceFolder = root_ / "gone";
  tunora_sim::UpdateUser(alice);
  EXPECT_FALSE(GetPlaylistMediaInfo("alice", id.c_str(), &record));
  // A failed lookup and a folder that does not exist are reported with the same line, one for each
  // call.
  EXPECT_EQ(TakeLogLines(),
            std::vector<std::string>(2, "tunora_iphone:N cannot get preference dir, user name=alice"));
}

// The preference folder is looked up as the superuser, the file is parsed
// with the caller's ids, and the caller's ids are back afterwards.
TEST_F(PlaylistMediaInfoTest, OnlyThePreferenceLookupRunsAsRoot) {
  TUNORA_REQUIRE_ROOT();
  // User 1001 has to be able to enter the root folder to read the playlist file.
  chmod(root_.path().c_str(), 0755);
  std::string id = EntryId({"Road trip", "0", "yes", "0", "0", "1"});
  tunora_test::ExpectChildPasses([&](tunora_test::ChildChecks& check) {
    // The group goes first, because changing it needs the privilege that the second call gives up.
    // An argument of -1 leaves an id as it is, so the real and saved ids stay 0 and the library
    // can switch back to root for the lookup.
    if (!check.True("effective ids dropped", setresgid(-1, 100, -1) == 0 && setresuid(-1, 1001, -1) == 0))
      return;
    _PLAYLIST_REC record = {};
    if (!check.True("entry found", GetPlaylistMediaInfo("alice", id.c_str(), &record))) return;
    check.Equal("entry", std::string(record.szTitle), "r1");
    // Both the user and the group must be root's during the lookup, so switching the user alone
    // would not pass.
    check.Equal("preference folder looked up as (euid, egid)", std::make_pair(preferenceEuid, preferenceEgid),
                std::make_pair(0u, 0u));
    check.Equal("file parsed as euid", parseEuid, 1001u);
    // The ids are process-wide, so a call that left them raised would change the rights of
    // everything its caller does next.
    check.Equal("effective ids after", std::make_pair(geteuid(), getegid()), std::make_pair(1001u, 100u));
  });
}

TEST_F(PlaylistMediaInfoTest, NoRootNoPersonalPlaylistByName) {
  TUNORA_REQUIRE_ROOT();
  chmod(root_.path().c_str(), 0755);
  std::string id = EntryId({"Road trip", "0", "yes", "0", "0", "0"});
  tunora_test::ExpectChildPasses([&](tunora_test::ChildChecks& check) {
    // The real, effective and saved ids all change here, which leaves no way back to root, unlike
    // in the test above.
    if (!check.True("ids dropped", setresgid(100, 100, 100) == 0 && setresuid(1001, 1001, 1001) == 0)) return;
    tunora_test::ClearLogs();
    tunora_sim::TakeCalls();
    _PLAYLIST_REC record = {};
    check.True("not found without root", !GetPlaylistMediaInfo("alice", id.c_str(), &record));
    std::vector<std::string> lines = TakeLogLines();
    // The empty case is handled apart because back() needs at least one line.
    check.Equal("last log line", lines.empty() ? std::string() : lines.back(),
                "tunora_iphone:N Failed to run as root.");
    // When the switch to root fails the call must stop there: it may neither ask for the folder
    // with the caller's own ids nor parse a file.
    for (const std::string& call : tunora_sim::TakeCalls())
      check.True(("not called: " + call).c_str(), call.rfind("VANOUserPreferenceDirGet", 0) != 0 &&
                                                      call.rfind("VANOPlaylistParseByPath", 0) != 0);
  });
}

// The playlist id contains no ", " and so passes through the split whole. Its record, s2 at
// position 2, lands between two songs that come from a single database query.
TEST_F(PlaylistMediaInfoTest, OneRecordAtItsPlaceInAMixedList) {
  std::string ids = "12, " + EntryId({std::to_string(sharedNumber_), "0", "no", "0", "0", "2"}) + ", 7";
  ASSERT_EQ(GetMediaListFromMixedIDList("alice", ids.c_str(), &list_), TUNORA_MEDIA_OK);
  EXPECT_EQ(Titles(list_), (std::vector<std::string>{"Twelve", "s2", "Seven"}));
}

}  // namespace

/*
 * Tests how a client's list of mixed ids, naming shared songs, personal songs, radio stations and
 * playlist entries, becomes one record list in the client's order. Song numbers are gathered into
 * one database query per library and the results are merged back by position. An id that cannot be
 * resolved is logged and left out, while a failed split or database query fails the whole call.
 * The tests read the order from the titles, and the grouping from the recorded platform calls.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "media/playlist_records.h"
#include "media_fixture.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"
#include "tunora_sim/admin.h"

namespace {

using tunora_test::Covers;
using tunora_test::SongCover;
using tunora_test::TakeLogLines;
using tunora_test::Titles;

class MixedIdListTest : public tunora_test::MediaFixture {
 protected:
  void SetUp() override {
    // The base class must run first, since it initializes the root that the station is added to.
    // The calls are taken again afterwards because adding the station comes after the base class
    // has emptied them.
    MediaFixture::SetUp();
    tunora_sim::AddStation("favorite", R"({"url": "http://fav/0", "name": "Fav zero", "bitrate": 128})");
    tunora_sim::TakeCalls();
  }

  // The music database queries the last call made.
  std::vector<std::string> DatabaseQueries() {
    std::vector<std::string> queries;
    // Taking the calls empties the record and drops the other kinds, so a test can ask for the
    // queries once per call under test.
    for (const std::string& call : tunora_sim::TakeCalls())
      if (call.rfind("VANOMusicListGetByID(", 0) == 0) queries.push_back(call);
    return queries;
  }
  std::string Query(const std::string& library, const std::string& ids) {
    // Builds the text of a recorded query, with the ids joined by ", " just as the database
    // receives them.
    return "VANOMusicListGetByID(" + library + ", " + std::to_string(aliceUid_) + ", " + ids + ")";
  }
};

TEST_F(MixedIdListTest, SongsOfBothLibrariesInClientOrder) {
  ASSERT_EQ(GetMediaListFromMixedIDList("alice", "12, PersonalLibrary_5, 7, PersonalLibrary_12", &list_),
            TUNORA_MEDIA_OK);
  EXPECT_EQ(Titles(list_), (std::vector<std::string>{"Twelve", "Five", "Seven", "Alice's twelve"}));
  EXPECT_EQ(Covers(list_),
            (std::vector<std::string>{SongCover(12), SongCover(5), SongCover(7), SongCover(12)}));
  // Positions 0 and 2 go to the shared query and 1 and 3 to the personal one, whose ids have lost
  // their prefix. The number 12 in both queries names two different songs.
  EXPECT_EQ(DatabaseQueries(),
            (std::vector<std::string>{Query("actual_shared", "12, 7"), Query("actual_personal", "5, 12")}));
  EXPECT_TRUE(TakeLogLines().empty());
}

TEST_F(MixedIdListTest, EveryFormInOneList) {
  const char* ids = "12_VANOSPTR_inetradio_favorite 0_VANOSPTR_PersonalLibrary_5_VANOSPTR_7, 12";
  ASSERT_EQ(GetMediaListFromMixedIDList("alice", ids, &list_), TUNORA_MEDIA_OK);
  // With the long separator ", " belongs to an id: "7, 12" is song 7.
  EXPECT_EQ(Titles(list_), (std::vector<std::string>{"Twelve", "Fav zero", "Five", "Seven"}));
  // The last id, "7, 12", adds only its leading number to the shared query; the 12 in it comes
  // from the first id.
  EXPECT_EQ(DatabaseQueries(),
            (std::vector<std::string>{Query("actual_shared", "12, 7"), Query("actual_personal", "5")}));
}

// What lists of odd ids give: titles in order (a blank record shows as "")
// and the lines logged.
TEST_F(MixedIdListTest, OddIds) {
  struct Case {
    const char* ids;
    std::vector<std::string> titles;
    std::vector<std::string> lines;
  } cases[] = {
      {"12,7", {"Twelve"}, {}},  // one id, number 12
      // Each id hands the library resolver its number alone, so "12,7"
      // cannot shift the songs after it onto their neighbours.
      {"12,7, 7, PersonalLibrary_5 x, PersonalLibrary_12", {"Twelve", "Seven", "Five", "Alice's twelve"}, {}},
      {"12, 12", {"Twelve", "Twelve"}, {}},
      {"PersonalLibrary_abc, 12", {"", "Twelve"}, {"tunora_iphone:N find personal nonLocal ID, ID=abc"}},
      // Not in the personal library, whose lookup list is then empty.
      {"PersonalLibrary_99", {""}, {"tunora_iphone:N Bad parameters"}},
      {"0, 12, -3, foo, 7",
       {"Twelve", "Seven"},
       {"tunora_iphone:N unknown ID = 0", "tunora_iphone:N unknown ID = -3",
        "tunora_iphone:N unknown ID = foo"}},
      {"x_PersonalLibrary_7", {}, {"tunora_iphone:N unknown ID = x_PersonalLibrary_7"}},
      {"7, inetradio_favorite 3, 12",
       {"Seven", "Twelve"},
       {"tunora_iphone:N station id:inetradio_favorite, idx=3 greater than station count=1",
        "tunora_iphone:N fail to get mediainfo form ID = inetradio_favorite 3"}},
      {"PLSID_VANOPLSSPTR_1, 7",
       {"Seven"},
       {"tunora_iphone:N bad playlist id=PLSID_VANOPLSSPTR_1",
        "tunora_iphone:N fail to get mediainfo form ID = PLSID_VANOPLSSPTR_1"}},
      {"12\x01, 7\x7f, \x1b[2J",  // control characters ride along in the ids
       {"Twelve", "Seven"},
       {"tunora_iphone:N unknown ID = \x1b[2J"}},
  };
  // An id with the personal prefix keeps its place even when no song is found, as the blank titles
  // for "abc" and 99 show. Without the prefix, ids such as 0, -3 and foo are logged and give no
  // record, so in that case five ids leave two titles. A radio or playlist id that fails logs its
  // own reason first and the general line after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids);
    _PLAYLIST_REC* list = nullptr;
    ASSERT_EQ(GetMediaListFromMixedIDList("alice", c.ids, &list), TUNORA_MEDIA_OK);
    EXPECT_EQ(Titles(list), c.titles);
    EXPECT_EQ(TakeLogLines(), c.lines);
    tunora::FreeRecordList(list);
  }
}

TEST_F(MixedIdListTest, NoRecordLeavesTheOutputAsSet) {
  _PLAYLIST_REC sentinel = {};
  // These are a list of unknown ids only, an empty text, and separators of both kinds with nothing
  // between them.
  for (const char* ids : {"foo, 0", "", ", , , ", "_VANOSPTR__VANOSPTR_"}) {
    _PLAYLIST_REC* list = &sentinel;
    // Having no record to hand over still counts as success, and the pointer is not set to null.
    EXPECT_EQ(GetMediaListFromMixedIDList("alice", ids, &list), TUNORA_MEDIA_OK) << ids;
    EXPECT_EQ(list, &sentinel) << ids;
  }
  // Nothing to resolve: the database is not asked.
  EXPECT_TRUE(DatabaseQueries().empty());
}

TEST_F(MixedIdListTest, FailuresLeaveTheOutputUntouched) {
  _PLAYLIST_REC sentinel = {};
  _PLAYLIST_REC* list = &sentinel;
  EXPECT_EQ(GetMediaListFromMixedIDList(nullptr, "12", &list), TUNORA_MEDIA_FAILED);
  EXPECT_EQ(GetMediaListFromMixedIDList("alice", nullptr, &list), TUNORA_MEDIA_FAILED);
  EXPECT_EQ(GetMediaListFromMixedIDList("alice", "12", nullptr), TUNORA_MEDIA_FAILED);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>(3, "tunora_iphone:N Bad parameter."));

  tunora_sim::SetFault("VANOUtils::StringExplode", 0);
  EXPECT_EQ(GetMediaListFromMixedIDList("alice", "12, 7", &list), TUNORA_MEDIA_FAILED);
  EXPECT_EQ(TakeLogLines(),
            std::vector<std::string>{"tunora_iphone:N failed to explode id list. list=12, 7"});
  // Left in place, this fault would stop the next calls at the split, before they reach the
  // database.
  tunora_sim::ClearFaults();

  tunora_sim::SetFault("VANOMusicListGetByID", -1);
  EXPECT_EQ(GetMediaListFromMixedIDList("alice", "inetradio_favorite 0, 12, PersonalLibrary_5", &list),
            TUNORA_MEDIA_FAILED);
  // The shared library is asked first and its failure ends the call: a personal query would have
  // logged the database line a second time. The station that comes first in the list is not handed
  // over either.
  EXPECT_EQ(TakeLogLines(),
            (std::vector<std::string>{"tunora_iphone:N Failed to get music list from database.",
                                      "tunora_iphone:N get shared local media list failed."}));
  // With no shared id in the list the shared query is skipped, so the same fault now shows up as
  // the personal failure.
  EXPECT_EQ(GetMediaListFromMixedIDList("alice", "inetradio_favorite 0, PersonalLibrary_5", &list),
            TUNORA_MEDIA_FAILED);
  EXPECT_EQ(TakeLogLines(),
            (std::vector<std::string>{"tunora_iphone:N Failed to get music list from database.",
                                      "tunora_iphone:N get personal local media list failed."}));
  EXPECT_EQ(list, &sentinel);
}

TEST_F(MixedIdListTest, HugeInputs) {
  std::string longId(100000, '9');
  std::string ids =
      "7, " + longId + ", PersonalLibrary_" + longId + ", inetradio_" + longId + ", PLSID" + longId;
  ASSERT_EQ(GetMediaListFromMixedIDList("alice", ids.c_str(), &list_), TUNORA_MEDIA_OK);
  // The huge numbers name no song; radio and playlist ids fail alone.
  EXPECT_EQ(Titles(list_), (std::vector<std::string>{"Seven", "", ""}));
  tunora::FreeRecordList(list_);
  // Cleared so that TearDown does not release the same records again.
  list_ = nullptr;

  std::string queue;
  for (int i = 0; i < 5000; ++i) queue += "12, PersonalLibrary_5, 7, ";
  ASSERT_EQ(GetMediaListFromMixedIDList("alice", queue.c_str(), &list_), TUNORA_MEDIA_OK);
  std::vector<std::string> titles = Titles(list_);
  // Three ids in each of 5000 rounds, so index 14999 is the 7 of the last round. Equal ids are not
  // merged.
  ASSERT_EQ(titles.size(), 15000u);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Five"), 5000);
  EXPECT_EQ(titles[14999], "Seven");
}

}  // namespace

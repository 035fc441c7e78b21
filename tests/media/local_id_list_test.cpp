/*
 * Tests how a text of song ids becomes a list of records. The whole text goes to the music
 * database in one query, then each id in it gets a record of its own, a blank one when no song
 * matches. Results are checked through the record fields, the platform calls and the log lines;
 * taking calls or lines also empties their store, so each check sees what came since the last one.
 * A list in list_ is released by the fixture, a local one by the test.
 */
#include <gtest/gtest.h>
#include <string.h>

#include "media/playlist_records.h"
#include "media_fixture.h"
#include "platform/music_library.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"
#include "tunora_sim/admin.h"

namespace {

using tunora_test::Covers;
using tunora_test::Ids;
using tunora_test::SongCover;
using tunora_test::TakeLogLines;
using tunora_test::Titles;

class LocalIdListTest : public tunora_test::MediaFixture {};

TEST_F(LocalIdListTest, OneFullCopyPerIdInIdOrder) {
  ASSERT_EQ(GetMediaListFromLocalIDList("actual_shared", "alice", "12, 7,12", &list_), TUNORA_MEDIA_OK);
  EXPECT_EQ(Ids(list_), (std::vector<uint32_t>{12, 7, 12}));
  EXPECT_EQ(Titles(list_), (std::vector<std::string>{"Twelve", "Seven", "Twelve"}));
  EXPECT_EQ(Covers(list_), (std::vector<std::string>{SongCover(12), SongCover(7), SongCover(12)}));
  // One query serves all three records, with the id text passed on as the client wrote it. The
  // lookup list it returns is freed once the copies are made.
  EXPECT_EQ(tunora_sim::TakeCalls(), (std::vector<std::string>{"GetUserIdFromName(alice)",
                                                               "VANOMusicListGetByID(actual_shared, " +
                                                                   std::to_string(aliceUid_) + ", 12, 7,12)",
                                                               "VANOPlaylistRecFree(rec)"}));
  EXPECT_TRUE(TakeLogLines().empty());

  // The whole body is the database's record, the cover path aside.
  _PLAYLIST_REC* reference = nullptr;
  ASSERT_EQ(VANOMusicListGetByID("actual_shared", aliceUid_, &reference, "12"), 0);
  ASSERT_NE(reference, nullptr);
  snprintf(reference->szCoverUrl, sizeof reference->szCoverUrl, "%s", SongCover(12).c_str());
  // The compared size leaves out pNext, which differs between a linked record and the single
  // reference record.
  EXPECT_EQ(memcmp(list_, reference, PLAYLIST_REC_BODY_SIZE), 0);
  EXPECT_EQ(memcmp(list_->pNext->pNext, reference, PLAYLIST_REC_BODY_SIZE), 0);
  VANOPlaylistRecFree(reference);
}

// Song 12 is in both libraries under different titles, so the title shows which one was read. A
// space alone also separates ids.
TEST_F(LocalIdListTest, TheSelectorChoosesTheLibrary) {
  ASSERT_EQ(GetMediaListFromLocalIDList("actual_personal", "alice", "12 5", &list_), TUNORA_MEDIA_OK);
  EXPECT_EQ(Titles(list_), (std::vector<std::string>{"Alice's twelve", "Five"}));
}

TEST_F(LocalIdListTest, TokensAndTheirRecords) {
  // These ids sit on both sides of the signed 32-bit limit and at the top of the unsigned range,
  // where reading through a signed 32-bit number would lose the larger two.
  AddSong(2147483647, "Int max");
  AddSong(2147483648u, "Past int max");
  AddSong(4294967295u, "Uint max");
  tunora_sim::TakeCalls();
  struct Case {
    const char* ids;
    std::vector<uint32_t> expected;  // ulID per record, 0 for a blank one
    size_t badParameterLines;        // "Bad parameters" from the lookup
  } cases[] = {
      {"12,, 7", {12, 7}, 0},
      {"12 ,7 , ,12", {12, 7, 12}, 0},
      {"12, 99, 7", {12, 0, 7}, 0},  // not in the database
      {"abc", {0}, 1},               // reads as 0
      {"0, 12", {0, 12}, 1},
      {"+12, 12abc, -0", {12, 12, 0}, 1},
      {"\t12,\n7", {12, 7}, 0},  // strtol skips leading white space
      {"2147483648 2147483647 4294967295", {2147483648u, 2147483647, 4294967295u}, 0},
      // Beyond 32 bits nothing matches: no wrap onto 12, no saturation.
      {"12, 4294967308, -4294967284, 99999999999999999999, 4294967296, -1", {12, 0, 0, 0, 0, 0}, 0},
  };
  // In the last case 4294967308 is 2^32 + 12 and -4294967284 is 12 - 2^32, so both would become 12
  // if cut to 32 bits. Likewise -1 would become 4294967295, a song that exists here. All of them
  // must give blank records instead.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids);
    _PLAYLIST_REC* list = nullptr;
    ASSERT_EQ(GetMediaListFromLocalIDList("actual_shared", "alice", c.ids, &list), TUNORA_MEDIA_OK);
    EXPECT_EQ(Ids(list), c.expected);
    std::vector<std::string> covers;
    // A blank record gets a cover path too, the one for id 0.
    for (uint32_t id : c.expected) covers.push_back(SongCover(id));
    EXPECT_EQ(Covers(list), covers);
    for (const _PLAYLIST_REC* record = list; record != nullptr; record = record->pNext) {
      if (record->ulID == 0) {
        EXPECT_STREQ(record->szTitle, "");
      }
    }
    // Only tokens that read as 0 cause a line. 4294967296 would be 0 when cut to 32 bits, so its
    // missing line shows that it is not looked up as 0.
    EXPECT_EQ(TakeLogLines(),
              std::vector<std::string>(c.badParameterLines, "tunora_iphone:N Bad parameters"));
    tunora::FreeRecordList(list);
  }
}

// With no match at all the lookup list is null, which the record lookup reports once per token. In
// "12, 99, 7" the list is not empty, so the unknown 99 causes no line.
TEST_F(LocalIdListTest, NoMatchingSongLeavesTheLookupEmptyAndEveryTokenBlank) {
  ASSERT_EQ(GetMediaListFromLocalIDList("actual_shared", "alice", "98, 99", &list_), TUNORA_MEDIA_OK);
  EXPECT_EQ(Covers(list_), (std::vector<std::string>{SongCover(0), SongCover(0)}));
  EXPECT_EQ(TakeLogLines(),
            (std::vector<std::string>{"tunora_iphone:N Bad parameters", "tunora_iphone:N Bad parameters"}));
}

// The call succeeds without writing its output, so a caller must set the pointer before the call
// to tell an empty result from a list.
TEST_F(LocalIdListTest, ListsWithoutIdsMakeNoRecord) {
  _PLAYLIST_REC sentinel = {};
  for (const char* ids : {"", " , ,", ",,,"}) {
    _PLAYLIST_REC* list = &sentinel;
    EXPECT_EQ(GetMediaListFromLocalIDList("actual_shared", "alice", ids, &list), TUNORA_MEDIA_OK) << ids;
    EXPECT_EQ(list, &sentinel) << ids;
  }
  EXPECT_TRUE(TakeLogLines().empty());
}

TEST_F(LocalIdListTest, FailuresLeaveTheOutputUntouched) {
  _PLAYLIST_REC sentinel = {};
  _PLAYLIST_REC* list = &sentinel;
  EXPECT_EQ(GetMediaListFromLocalIDList("actual_shared", "alice", nullptr, &list), TUNORA_MEDIA_FAILED);
  EXPECT_EQ(GetMediaListFromLocalIDList("actual_shared", "alice", "12", nullptr), TUNORA_MEDIA_FAILED);
  EXPECT_EQ(TakeLogLines(),
            (std::vector<std::string>{"tunora_iphone:N Bad parameter.", "tunora_iphone:N Bad parameter."}));
  // The user id is looked up first; the database is never asked.
  EXPECT_EQ(tunora_sim::TakeCalls(),
            (std::vector<std::string>{"GetUserIdFromName(alice)", "GetUserIdFromName(alice)"}));

  // The fault stays set until TearDown clears it.
  tunora_sim::SetFault("VANOMusicListGetByID", -1);
  EXPECT_EQ(GetMediaListFromLocalIDList("actual_shared", "alice", "12, 7", &list), TUNORA_MEDIA_FAILED);
  EXPECT_EQ(TakeLogLines(),
            std::vector<std::string>{"tunora_iphone:N Failed to get music list from database."});
  EXPECT_EQ(list, &sentinel);
}

TEST_F(LocalIdListTest, HugeInputsStayLinear) {
  // 100,000-character tokens and a list of 20,000 ids.
  std::string longToken(100000, '7');
  ASSERT_EQ(GetMediaListFromLocalIDList("actual_shared", "alice", longToken.c_str(), &list_),
            TUNORA_MEDIA_OK);
  // The number is far beyond 32 bits, so the token matches nothing and gives one blank record.
  EXPECT_EQ(Ids(list_), std::vector<uint32_t>{0});
  tunora::FreeRecordList(list_);
  // TearDown releases list_ again, so it must not keep pointing at the freed records if the next
  // call writes nothing.
  list_ = nullptr;

  std::string many;
  for (int i = 0; i < 10000; ++i) many += "12, 7, ";
  ASSERT_EQ(GetMediaListFromLocalIDList("actual_shared", "alice", many.c_str(), &list_), TUNORA_MEDIA_OK);
  std::vector<uint32_t> ids = Ids(list_);
  // Two ids in each of 10,000 rounds; the separator at the end adds no record.
  ASSERT_EQ(ids.size(), 20000u);
  EXPECT_EQ(ids.front(), 12u);
  EXPECT_EQ(ids.back(), 7u);
}

}  // namespace

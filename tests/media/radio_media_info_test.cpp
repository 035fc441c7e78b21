/*
 * Drives GetRadioMediaInfo with item ids against simulated station lists and checks the record it
 * fills, the station-list call it makes and the log lines it leaves. SetUp loads the lists before
 * each test, and an id then picks a station by list name and zero-based index. Log lines gather in
 * shared state until they are taken, so a test takes them before its next group of lookups.
 */
#include "media/radio_media_info.h"

#include <gtest/gtest.h>
#include <string.h>

#include "media_fixture.h"
#include "syslog_capture.h"
#include "tunora_sim/admin.h"

namespace {

using tunora_test::TakeLogLines;

constexpr char kRadioCover[] = "3rdparty/Tunora/images/iphone/thumb_inetradio.png";

class RadioMediaInfoTest : public tunora_test::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    // The order of these calls fixes the indexes: this station is "inetradio_favorite 0", the next
    // one 1, and so on to 4.
    tunora_sim::AddStation("favorite", R"({"url": "http://fav/0", "name": "Fav zero", "bitrate": 128})");
    tunora_sim::AddStation("favorite", R"({"url": "http://fav/1", "name": "Fav one", "bitrate": "fast"})");
    // With no name and a fractional rate, the record must get an empty title and 128, the fraction
    // dropped.
    tunora_sim::AddStation("favorite", R"({"url": "http://fav/2", "bitrate": 128.7})");
    tunora_sim::AddStation("favorite", R"({"url": 5, "name": null, "bitrate": -5})");
    // 1e20 does not fit the 32-bit bitrate field, and the record must then hold 0.
    tunora_sim::AddStation("favorite", R"({"bitrate": 1e20})");
    tunora_sim::AddStation("userdefined", R"({"url": "http://mine/0", "name": "Mine zero"})");
    tunora_sim::AddStation("userdefined", R"({"url": "http://mine/1", "name": "Mine one"})");
    // "Hop" and "genre" are what the ids "inetradio_genre_Hip_Hop" and "inetradio_genre" come down
    // to, as the genre is the text after the last underscore.
    for (const char* genre : {"Jazz", "Hop", "genre", "Rock"})
      for (int i = 0; i < 5; ++i)
        tunora_sim::AddStation(std::string("genre:") + genre,
                               R"({"url": "http://)" + std::string(genre) + "/" + std::to_string(i) +
                                   R"(", "name": ")" + genre + " " + std::to_string(i) + R"("})");
    // Empties the call record, so a test sees only the calls of its own lookups.
    tunora_sim::TakeCalls();
  }
};

// Ids that name a station, and what the record gets.
TEST_F(RadioMediaInfoTest, StationRecords) {
  struct Case {
    // List name, space, index. The list name ends at the first space and the index follows the
    // last one: "inetradio_genre_Rock x 2" is station 2 of Rock. An index that is not a number, as
    // in "inetradio_favorite x", counts as 0.
    const char* id;
    const char* fetch;  // the station-list call
    const char* url;
    const char* name;
    uint32_t bitrate;
  } cases[] = {
      {"inetradio_favorite 0", "VANOAudioRadioGetList(2, json)", "http://fav/0", "Fav zero", 128},
      {"inetradio_favorite 1", "VANOAudioRadioGetList(2, json)", "http://fav/1", "Fav one", 0},  // text rate
      {"inetradio_favorite 2", "VANOAudioRadioGetList(2, json)", "http://fav/2", "", 128},
      {"inetradio_favorite 3", "VANOAudioRadioGetList(2, json)", "", "", 0},  // members of other types
      {"inetradio_favorite 4", "VANOAudioRadioGetList(2, json)", "", "", 0},  // rate out of range
      {"inetradio_favorites 1", "VANOAudioRadioGetList(2, json)", "http://fav/1", "Fav one", 0},
      {"inetradio_favorite x", "VANOAudioRadioGetList(2, json)", "http://fav/0", "Fav zero", 128},
      {"inetradio_userdefined 1", "VANOAudioRadioGetList(1, json)", "http://mine/1", "Mine one", 0},
      {"inetradio_genre_Jazz 4", "VANOAudioRadioGetShoutcastListByGenre(Jazz, json, 0)", "http://Jazz/4",
       "Jazz 4", 0},
      {"inetradio_genre_Hip_Hop 1", "VANOAudioRadioGetShoutcastListByGenre(Hop, json, 0)", "http://Hop/1",
       "Hop 1", 0},
      {"inetradio_genre 3", "VANOAudioRadioGetShoutcastListByGenre(genre, json, 0)", "http://genre/3",
       "genre 3", 0},
      {"inetradio_genre_Rock x 2", "VANOAudioRadioGetShoutcastListByGenre(Rock, json, 0)", "http://Rock/2",
       "Rock 2", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    _PLAYLIST_REC next = {};
    _PLAYLIST_REC record;
    memset(&record, 0xA5, sizeof record);  // whatever was there goes
    // Set after the fill, which would overwrite it. The link is the one field the lookup must
    // leave alone.
    record.pNext = &next;
    // A failed lookup has to end the test here, since the text fields could still hold fill bytes
    // with no terminator for the comparisons below.
    ASSERT_TRUE(GetRadioMediaInfo(c.id, &record));
    EXPECT_STREQ(record.szPath, c.url);
    EXPECT_STREQ(record.szTitle, c.name);
    EXPECT_EQ(record.ulBitrate, c.bitrate);
    EXPECT_STREQ(record.szCoverUrl, kRadioCover);
    EXPECT_EQ(record.ulID, 0u);
    EXPECT_STREQ(record.szArtist, "");
    EXPECT_EQ(record.llFileSize, 0);
    EXPECT_EQ(record.pNext, &next);
    std::vector<std::string> calls = tunora_sim::TakeCalls();
    // Searches the calls instead of comparing the whole list, so other simulator calls beside the
    // expected one do not matter.
    EXPECT_NE(std::find(calls.begin(), calls.end(), c.fetch), calls.end()) << ::testing::PrintToString(calls);
    // Even stations with members of the wrong type are read without a log line.
    EXPECT_TRUE(TakeLogLines().empty());
  }
}

TEST_F(RadioMediaInfoTest, BadIdsFailWithTheirLine) {
  // The rows cover an index that is missing, an empty genre, an unknown list and an index out of
  // range. With 2 stations the last valid index is 1, so 2 already fails, and so does index 0 of
  // an empty list.
  struct Case {
    const char* id;
    const char* line;
  } cases[] = {
      {"inetradio_favorite", "tunora_iphone:N bad radio item id: inetradio_favorite"},
      {"inetradio_favorite ", "tunora_iphone:N bad radio item id: inetradio_favorite "},
      {"inetradio_genre_ 1", "tunora_iphone:N bad genre id: inetradio_genre_."},
      {"inetradio_sc 1", "tunora_iphone:N bad radio type id =inetradio_sc"},
      {" 1", "tunora_iphone:N bad radio type id =1"},
      {"inetradio_userdefined 2",
       "tunora_iphone:N station id:inetradio_userdefined, idx=2 greater than station count=2"},
      {"inetradio_userdefined -1",
       "tunora_iphone:N station id:inetradio_userdefined, idx=-1 greater than station count=2"},
      // Read as strtol reads it on the 32-bit target: saturated, never wrapped.
      {"inetradio_favorite 4294967296",
       "tunora_iphone:N station id:inetradio_favorite, idx=2147483647 greater than station count=5"},
      {"inetradio_genre_Blues 0",
       "tunora_iphone:N station id:inetradio_genre_Blues, idx=0 greater than "
       "station count=0"},
  };
  for (const Case& c : cases) {
    _PLAYLIST_REC record = {};
    EXPECT_FALSE(GetRadioMediaInfo(c.id, &record)) << c.id;
    // Comparing the full list demands exactly one line per failure, and taking it leaves nothing
    // over for the next row.
    EXPECT_EQ(TakeLogLines(), std::vector<std::string>{c.line}) << c.id;
  }
}

TEST_F(RadioMediaInfoTest, StationListFailures) {
  _PLAYLIST_REC record = {};
  EXPECT_FALSE(GetRadioMediaInfo(nullptr, &record));
  EXPECT_FALSE(GetRadioMediaInfo("inetradio_favorite 0", nullptr));
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>(2, "tunora_iphone:N Bad parameter."));

  // User defined and favorite stations come through this same call, so one fault fails both
  // lookups, each with its own line.
  tunora_sim::SetFault("VANOAudioRadioGetList", -1);
  EXPECT_FALSE(GetRadioMediaInfo("inetradio_userdefined 0", &record));
  EXPECT_FALSE(GetRadioMediaInfo("inetradio_favorite 0", &record));
  // The genre list has a call of its own and needs its own fault. The value is positive here, so a
  // result above zero must count as a failure just as -1 does.
  tunora_sim::SetFault("VANOAudioRadioGetShoutcastListByGenre", 1);
  EXPECT_FALSE(GetRadioMediaInfo("inetradio_genre_Jazz 0", &record));
  EXPECT_EQ(TakeLogLines(), (std::vector<std::string>{"tunora_iphone:N cannot get user defined station.",
                                                      "tunora_iphone:N cannot get favorite station.",
                                                      "tunora_iphone:N cannot find shoutcast genre: Jazz."}));
}

// The url has 7 + 5000 = 5007 characters and must be cut to 4095, the name has 400 and must be cut
// to 254. The lookup still succeeds.
TEST_F(RadioMediaInfoTest, LongTextsAreCutToTheirFields) {
  std::string url = "http://" + std::string(5000, 'u');
  std::string name(400, 'n');
  // SetUp has already added two user defined stations, so this one gets index 2.
  tunora_sim::AddStation("userdefined", R"({"url": ")" + url + R"(", "name": ")" + name + R"("})");
  _PLAYLIST_REC record = {};
  ASSERT_TRUE(GetRadioMediaInfo("inetradio_userdefined 2", &record));
  EXPECT_EQ(std::string(record.szPath), url.substr(0, 4095));
  EXPECT_EQ(std::string(record.szTitle), name.substr(0, 254));
  // An overlong text must not spill into the cover field.
  EXPECT_STREQ(record.szCoverUrl, kRadioCover);
}

}  // namespace

/*
 * Fills named station lists and reads them back as JSON through the platform's radio calls.
 * AddStation takes the list name and one JSON object, with genre lists named "genre:" plus the
 * genre; the getters put the stations in an array under "stations".
 */
#include <json/json.h>

#include "platform/music_library.h"
#include "sim_fixture.h"

namespace {

class RadioTest : public SimTest {};

TEST_F(RadioTest, ListsHoldTheirStationsAsStored) {
  tunora_sim::AddStation("userdefined", R"({"url": "http://a.example/s", "name": "A", "bitrate": 128})");
  // Only the outer shape is checked on adding, so a reader has to cope with such a station.
  tunora_sim::AddStation("userdefined", R"({"name": 5})");  // wrong type and members missing
  tunora_sim::AddStation("favorite", R"({"url": "http://f.example/s"})");
  tunora_sim::AddStation("genre:Jazz", R"({"url": "http://j.example/s", "bitrate": 64})");

  Json::Value stations;
  ASSERT_EQ(VANOAudioRadioGetList(VANO_AUDIORADIO_USERDEFINED, stations), 0);
  ASSERT_EQ(stations["stations"].size(), 2u);
  EXPECT_STREQ(stations["stations"][0]["url"].asCString(), "http://a.example/s");
  EXPECT_EQ(stations["stations"][0]["bitrate"].asUInt(), 128u);
  EXPECT_TRUE(stations["stations"][1]["url"].isNull());
  EXPECT_TRUE(stations["stations"][1]["name"].isNumeric());

  ASSERT_EQ(VANOAudioRadioGetList(VANO_AUDIORADIO_FAVORITE, stations), 0);
  // The same value is passed again and now holds 1 station, not 3: a result replaces what was
  // there.
  EXPECT_EQ(stations["stations"].size(), 1u);
  ASSERT_EQ(VANOAudioRadioGetShoutcastListByGenre("Jazz", stations, 0), 0);
  EXPECT_EQ(stations["stations"][0]["bitrate"].asUInt(), 64u);
  // A genre without stations is a success, and still gives an array rather than null.
  ASSERT_EQ(VANOAudioRadioGetShoutcastListByGenre("Rock", stations, 0), 0);
  EXPECT_TRUE(stations["stations"].isArray());
  EXPECT_EQ(stations["stations"].size(), 0u);
}

TEST_F(RadioTest, BadListsFail) {
  Json::Value stations;
  EXPECT_EQ(VANOAudioRadioGetList(static_cast<_tag_VANO_AUDIORADIO_TYPE_>(7), stations), -1);
  EXPECT_EQ(VANOAudioRadioGetShoutcastListByGenre(nullptr, stations, 0), -1);
  EXPECT_THROW(tunora_sim::AddStation("other", "{}"), std::runtime_error);
  // Valid JSON, but an array where an object is needed.
  EXPECT_THROW(tunora_sim::AddStation("favorite", "[1]"), std::runtime_error);
  tunora_sim::SetFault("VANOAudioRadioGetList", -1);
  EXPECT_EQ(VANOAudioRadioGetList(VANO_AUDIORADIO_FAVORITE, stations), -1);
  // A faulted call is journaled like any other.
  EXPECT_EQ(tunora_sim::TakeCalls().back(), "VANOAudioRadioGetList(2, json)");
}

}  // namespace

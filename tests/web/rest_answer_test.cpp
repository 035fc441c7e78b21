// The REST API's answer tree written as XML and as JSON, its ids and its
// version check: what the apps parse, without a server.
#include <gtest/gtest.h>

#include "web/cgi/songs/audio_decoder.h"
#include "web/cgi/subsonic/rest_call.h"
#include "web/cgi/subsonic/rest_ids.h"
#include "web/cgi/subsonic/rest_items.h"
#include "web/cgi/subsonic/rest_node.h"
#include "web/cgi/subsonic/rest_song_format.h"
#include "web/cgi/subsonic/rest_version.h"

namespace tunora_web {
namespace {

RestNode Sample() {
  RestNode root;
  root.Set("status", "ok").Set("count", 3).Set("open", true);
  RestNode& album = root.Child("album");
  album.Set("name", "Tom & \"Jerry\" <live>");
  album.List("song");
  album.Add("song").Set("id", "1").Set("duration", 180);
  RestNode& lyrics = root.Child("lyrics");
  lyrics.Add("line").Set("start", 0).SetText("first\tline");
  root.List("empty");
  root.Child("extension").AddValue("versions", 1);
  return root;
}

TEST(RestAnswer, XmlAndJsonSayTheSame) {
  RestNode root = Sample();
  EXPECT_EQ(
      root.ToXml("r", "http://subsonic.org/restapi"),
      "<r xmlns=\"http://subsonic.org/restapi\" status=\"ok\" count=\"3\" open=\"true\">"
      "<album name=\"Tom &amp; &quot;Jerry&quot; &lt;live&gt;\"><song id=\"1\" duration=\"180\"/></album>"
      "<lyrics><line start=\"0\">first&#9;line</line></lyrics>"
      "<extension><versions>1</versions></extension></r>");
  Json::Value json = root.ToJson();
  EXPECT_EQ(json["count"], 3);
  EXPECT_TRUE(json["open"].isBool());
  EXPECT_EQ(json["album"]["name"], "Tom & \"Jerry\" <live>");
  // A list is an array in JSON whatever its length, an empty one too.
  ASSERT_TRUE(json["album"]["song"].isArray());
  EXPECT_EQ(json["album"]["song"][0]["duration"], 180);
  EXPECT_TRUE(json["empty"].isArray() && json["empty"].empty());
  EXPECT_EQ(json["lyrics"]["line"][0]["value"], "first\tline");
  EXPECT_EQ(json["extension"]["versions"][0], 1);
}

TEST(RestAnswer, XmlHoldsOnlyWhatXmlCan) {
  // Tags are bytes as stored: invalid UTF-8, C0 controls and U+FFFF have no
  // place in an XML document and would stop a strict parser (Amperfy's).
  EXPECT_EQ(XmlEscaped(std::string("a\x01"
                                   "b\xff"
                                   "c\xEF\xBF\xBF"
                                   "d'",
                                   10)),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD"
            "c\xEF\xBF\xBD"
            "d&apos;");
  RestNode node;
  node.Set("title", std::string("x\0y", 3));
  EXPECT_EQ(node.ToXml("song"), "<song title=\"x\xEF\xBF\xBDy\"/>");
}

TEST(RestItems, TimesCarryMilliseconds) {
  EXPECT_EQ(IsoTime(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(IsoTime(1790529447), "2026-09-27T17:17:27.000Z");
}

TEST(RestIds, EveryKindComesBack) {
  struct Case {
    std::string id;
    RestIdKind kind;
  } cases[] = {
      {SongRestId(false, 12), RestIdKind::kSong},
      {SongRestId(true, 7), RestIdKind::kSong},
      {AlbumRestId("Été Indien", "Beyoncé"), RestIdKind::kAlbum},
      {AlbumRestId("", ""), RestIdKind::kAlbum},
      {ArtistRestId("AC-DC"), RestIdKind::kArtist},
      {PlaylistRestId(7), RestIdKind::kPlaylist},
      {"pl-6c6962726172792f616c6963652f4d6978", RestIdKind::kPlaylist},  // library/alice/Mix
      {StationRestId("inetradio_favorite 0"), RestIdKind::kStation},
  };
  for (const Case& c : cases) {
    std::optional<RestId> id = ParseRestId(c.id);
    ASSERT_TRUE(id) << c.id;
    EXPECT_EQ(id->kind, c.kind) << c.id;
  }
  EXPECT_EQ(MediaIdOfSong(*ParseRestId("PersonalLibrary_7")), "PersonalLibrary_7");
  std::optional<RestId> album = ParseRestId(AlbumRestId("Été Indien", "Beyoncé"));
  EXPECT_EQ(album->name, "Été Indien");
  EXPECT_EQ(album->artist, "Beyoncé");
  // A playlist's number, or a value of the ids given before numbers.
  EXPECT_EQ(ParseRestId(PlaylistRestId(42))->number, 42u);
  EXPECT_EQ(ParseRestId(PlaylistRestId(42))->name, "");
  EXPECT_EQ(ParseRestId("pl-7368617265642f412d42")->name, "shared/A-B");
}

TEST(RestIds, MalformedIdsNameNothing) {
  for (const char* text : {"",
                           "0",
                           "012",
                           "1234567890",
                           "-1",
                           "1 ",
                           "PersonalLibrary_",
                           "PersonalLibrary_0",
                           "personallibrary_1",
                           "al-",
                           "al-6",
                           "al-6g-",
                           "al-4A-",
                           "ar-4",
                           "ar-zz",
                           "pl-",
                           "pl-0",
                           "st-",
                           "xx-41",
                           "../1",
                           "1_VANOSPTR_2",
                           "inetradio_favorite 0"})
    EXPECT_FALSE(ParseRestId(text)) << text;
  EXPECT_FALSE(ParseRestId("ar-" + std::string(3000, 'a')));
}

TEST(RestVersion, OlderMinorVersionsPassNewerOnesAndOtherMajorsDoNot) {
  for (const char* v : {"1.16.1", "1.2.0", "1.8", "1"})
    EXPECT_NO_THROW(CheckRestVersion(std::string(v))) << v;
  EXPECT_NO_THROW(CheckRestVersion(std::nullopt));
  struct Case {
    const char* v;
    int code;
  } cases[] = {{"1.17.0", kRestServerMustUpgrade}, {"2.0.0", kRestServerMustUpgrade},
               {"0.9", kRestClientMustUpgrade},    {"1.16.x", kRestMissingParameter},
               {"1..2", kRestMissingParameter},    {"1.2.3.4", kRestMissingParameter}};
  for (const Case& c : cases) {
    try {
      CheckRestVersion(std::string(c.v));
      ADD_FAILURE() << c.v;
    } catch (const RestError& error) {
      EXPECT_EQ(error.code(), c.code) << c.v;
    }
  }
}

TEST(RestAnswer, ASongSaysItsOwnFormatAndTheMp3ItIsReencodedTo) {
  struct Case {
    const char* suffix;
    const char* contentType;  // as the scan stored it
    const char* wantType;
    bool reencoded;  // to MP3, where this build decodes the format
  } cases[] = {
      {"flac", "audio/flac", "audio/flac", true},
      {"m4a", "audio/mp4", "audio/mp4", true},
      {"opus", "", "audio/ogg", true},
      {"ogg", "audio/ogg", "audio/ogg", true},
      {"mp3", "audio/mpeg", "audio/mpeg", false},
      {"", "", "audio/mpeg", false},
      {"wav", "audio/wav", "audio/wav", false},
  };
  for (const Case& c : cases) {
    tunora_host::SongDetails song;
    song.suffix = c.suffix;
    song.contentType = c.contentType;
    song.bitrate = 880;
    song.sampleRate = 48000;
    song.channels = 1;
    RestNode node;
    FillSongFormat(node, song);
    Json::Value json = node.ToJson();
    EXPECT_EQ(json["suffix"], c.suffix[0] ? c.suffix : "mp3") << c.suffix;
    EXPECT_EQ(json["contentType"], c.wantType) << c.suffix;
    bool decodes = c.reencoded && CanDecode(FormatOfSuffix(c.suffix));
    EXPECT_EQ(json["transcodedSuffix"].asString(), decodes ? "mp3" : "") << c.suffix;
    EXPECT_EQ(json["transcodedContentType"].asString(), decodes ? "audio/mpeg" : "") << c.suffix;
    EXPECT_EQ(json["bitRate"].asInt(), 880);
    EXPECT_EQ(json["samplingRate"].asInt(), 48000);
    EXPECT_EQ(json["channelCount"].asInt(), 1);
  }
  // What a scan did not find is left out.
  RestNode bare;
  FillSongFormat(bare, tunora_host::SongDetails());
  EXPECT_FALSE(bare.ToJson().isMember("samplingRate"));
  EXPECT_FALSE(bare.ToJson().isMember("bitRate"));
}

}  // namespace
}  // namespace tunora_web

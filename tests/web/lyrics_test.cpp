// lyrics.cgi: embedded ID3v2 lyrics, plain (USLT) and synchronised (SYLT).
#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <filesystem>

#include "tunora_sim/admin.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

using SyncedFrame = TagLib::ID3v2::SynchronizedLyricsFrame;

SyncedFrame::SynchedTextList Timed(const std::vector<std::pair<unsigned, const char*>>& lines) {
  SyncedFrame::SynchedTextList list;
  for (const auto& [time, text] : lines)
    list.append(SyncedFrame::SynchedText(time, TagLib::String(text, TagLib::String::UTF8)));
  return list;
}

class LyricsProgram : public WebTest {
 protected:
  static void SetUpTestSuite() {
    WebTest::SetUpTestSuite();
    if (root_.empty()) return;
    auto plain = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
    plain->setLanguage("eng");
    plain->setText(
        TagLib::String("First line\r\nSecond l\xC3\xADne\n\nAfter a gap\n\n", TagLib::String::UTF8));
    plainId_ = AddTagged("plain.mp3", {plain});

    auto synced = new SyncedFrame(TagLib::String::UTF8);
    synced->setTimestampFormat(SyncedFrame::AbsoluteMilliseconds);
    synced->setType(SyncedFrame::Lyrics);
    synced->setSynchedText(Timed({{0, "Hello"}, {1500, "\nworld"}, {61250, "again"}}));
    auto beside = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
    beside->setText("Hello\nworld\nagain");
    syncedId_ = AddTagged("synced.mp3", {synced, beside});

    auto inFrames = new SyncedFrame(TagLib::String::UTF8);
    inFrames->setTimestampFormat(SyncedFrame::AbsoluteMpegFrames);
    inFrames->setSynchedText(Timed({{100, "At frame 100"}}));
    framesId_ = AddTagged("frames.mp3", {inFrames});
  }

  // A copy of the shared song 1 with the frames added, as shared song N.
  static std::string AddTagged(const std::string& name, const std::vector<TagLib::ID3v2::Frame*>& frames) {
    std::string path = root_ + "/music/shared/" + name;
    std::filesystem::copy_file(sharedSongPath_, path);
    TagLib::MPEG::File file(path.c_str(), false);
    for (TagLib::ID3v2::Frame* frame : frames) file.ID3v2Tag(true)->addFrame(frame);
    if (!file.save(TagLib::MPEG::File::ID3v2)) throw std::runtime_error("cannot tag " + path);
    tunora_sim::SongSpec song;
    song.path = path;
    song.title = name;
    song.artist = "Band";
    song.album = "Lyrics";
    song.duration = 52;
    song.bitrate = 128;
    song.sampleRate = 44100;
    return std::to_string(tunora_sim::AddSong(song));
  }

  static Json::Value LyricsOf(const std::string& id) {
    CgiAnswer answer = Get("lyrics.cgi", "id=" + id, CookieOf("bob"));
    EXPECT_EQ(answer.status, 200) << id << ": " << answer.body;
    EXPECT_EQ(answer.Header("Cache-Control"), "no-store");
    return ParseJson(answer.body);
  }

  static std::string plainId_, syncedId_, framesId_;
};

std::string LyricsProgram::plainId_;
std::string LyricsProgram::syncedId_;
std::string LyricsProgram::framesId_;

TEST_F(LyricsProgram, PlainLyricsComeLineByLine) {
  Json::Value lyrics = LyricsOf(plainId_);
  EXPECT_EQ(lyrics["id"].asString(), plainId_);
  EXPECT_FALSE(lyrics["synced"].asBool());
  std::vector<std::string> lines;
  for (const Json::Value& line : lyrics["lines"]) {
    EXPECT_TRUE(line["start"].isNull());
    lines.push_back(line["value"].asString());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"First line", "Second l\xC3\xADne", "", "After a gap"}));
}

TEST_F(LyricsProgram, SynchronisedLyricsComeFirstWithTheirTimes) {
  Json::Value lyrics = LyricsOf(syncedId_);
  EXPECT_TRUE(lyrics["synced"].asBool());
  ASSERT_EQ(lyrics["lines"].size(), 3u);
  EXPECT_EQ(lyrics["lines"][1]["start"].asInt64(), 1500);
  EXPECT_EQ(lyrics["lines"][1]["value"].asString(), "world");
  EXPECT_EQ(lyrics["lines"][2]["start"].asInt64(), 61250);

  // Times in MPEG frames: 100 frames of 1152 samples at 44.1 kHz.
  lyrics = LyricsOf(framesId_);
  EXPECT_TRUE(lyrics["synced"].asBool());
  EXPECT_EQ(lyrics["lines"][0]["start"].asInt64(), 100 * 1152 * 1000 / 44100);
}

TEST_F(LyricsProgram, ASongWithoutLyricsHasNoLinesAndOnlyTheUsersSongsAnswer) {
  Json::Value none = LyricsOf("2");
  EXPECT_FALSE(none["synced"].asBool());
  EXPECT_TRUE(none["lines"].isArray());
  EXPECT_EQ(none["lines"].size(), 0u);
  EXPECT_EQ(Get("lyrics.cgi", "id=PersonalLibrary_1", CookieOf("bob")).status, 404);
  EXPECT_EQ(Get("lyrics.cgi", "id=PersonalLibrary_1", CookieOf("alice")).status, 200);
  EXPECT_EQ(Get("lyrics.cgi", "id=999", CookieOf("bob")).status, 404);
  EXPECT_EQ(Get("lyrics.cgi", "id=..%2Fetc", CookieOf("bob")).status, 400);
  EXPECT_EQ(Get("lyrics.cgi", "", CookieOf("bob")).status, 400);
  EXPECT_EQ(Get("lyrics.cgi", "id=1", "").status, 401);
}

}  // namespace
}  // namespace tunora_test

// stream.cgi on songs of every stored format the fixture encodes: each sent
// as stored with its own content type and ranges, re-encoded to MP3 for the
// data saver, for a time to start from and for what the browser cannot
// play; a damaged file answers an error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "decoded_mp3.h"
#include "format_fixtures.h"
#include "in_process_state.h"
#include "tunora_sim/admin.h"
#include "web/cgi/accounts/app_password_store.h"
#include "web/cgi/songs/audio_decoder.h"

namespace tunora_test {
namespace {

using tunora_web::AudioFormat;

struct Registered {
  FormatFixture fixture;
  std::string id;
  std::string bytes;
};

class SongFormats : public InProcessStateTest {
 protected:
  static void SetUpTestSuite() {
    WebTest::SetUpTestSuite();
    if (root_.empty()) return;
    std::string folder = root_ + "/music/shared/formats";
    mkdir(folder.c_str(), 0755);
    const std::map<AudioFormat, uint32_t> kbps = {{AudioFormat::kMp3, 192},    {AudioFormat::kFlac, 700},
                                                  {AudioFormat::kAac, 128},    {AudioFormat::kAlac, 800},
                                                  {AudioFormat::kVorbis, 112}, {AudioFormat::kOpus, 96}};
    for (const FormatFixture& fixture : MakeFormatFixtures(folder))
      songs_.push_back({fixture, Add(fixture.path, kbps.at(fixture.format)), FileBytes(fixture.path)});
    // A FLAC file cut inside its header, and noise under an M4A name.
    std::string cut = folder + "/cut.flac", noise = folder + "/noise.m4a";
    std::ofstream(cut, std::ios::binary) << songs_[1].bytes.substr(0, 40);
    std::string random(20000, '\0');
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919 + 13) % 251);
    std::ofstream(noise, std::ios::binary) << random;
    cutId_ = Add(cut, 700);
    noiseId_ = Add(noise, 128);
  }
  static std::string Add(const std::string& path, uint32_t kbps) {
    tunora_sim::SongSpec song;
    song.path = path;
    song.title = path.substr(path.rfind('/') + 1);
    song.artist = "Tones";
    song.album = "Formats";
    song.duration = static_cast<uint32_t>(kFixtureSeconds);
    song.bitrate = kbps;
    song.sampleRate = 44100;
    return std::to_string(tunora_sim::AddSong(song));
  }
  void SetUp() override {
    InProcessStateTest::SetUp();
    if (apiKey_.empty()) apiKey_ = tunora_web::AppPasswordStore::Open().Create("bob", "tests").password;
  }
  static CgiAnswer Api(const std::string& id, const std::string& more) {
    CgiRequest request;
    request.pathInfo = "/stream";
    request.query = "v=1.16.1&c=tests&apiKey=" + apiKey_ + "&id=" + id + more;
    return Run("rest.cgi", request);
  }
  static CgiAnswer Stream(const std::string& id, const std::string& more = "",
                          const std::string& range = "") {
    CgiRequest request;
    request.query = "id=" + id + more;
    request.cookie = CookieOf("bob");
    if (!range.empty()) request.variables["HTTP_RANGE"] = range;
    return Run("stream.cgi", request);
  }

  static std::vector<Registered> songs_;
  static std::string cutId_, noiseId_, apiKey_;
};

std::vector<Registered> SongFormats::songs_;
std::string SongFormats::cutId_, SongFormats::noiseId_, SongFormats::apiKey_;

TEST_F(SongFormats, WhatTheBrowserPlaysGoesAsStoredWithItsContentTypeAndRanges) {
  for (const Registered& song : songs_) {
    const tunora_web::AudioFormatInfo& info = tunora_web::InfoOf(song.fixture.format);
    if (!info.browserPlays) continue;
    SCOPED_TRACE(song.fixture.name);
    CgiAnswer whole = Stream(song.id);
    ASSERT_EQ(whole.status, 200) << whole.body;
    EXPECT_EQ(whole.Header("Content-Type"), info.contentType);
    EXPECT_EQ(whole.Header("Accept-Ranges"), "bytes");
    EXPECT_EQ(whole.Header("Content-Length"), std::to_string(song.bytes.size()));
    EXPECT_TRUE(whole.body == song.bytes) << "the file's own bytes";
    CgiAnswer part = Stream(song.id, "", "bytes=100-1099");
    ASSERT_EQ(part.status, 206);
    EXPECT_EQ(part.Header("Content-Type"), info.contentType);
    EXPECT_EQ(part.Header("Content-Range"), "bytes 100-1099/" + std::to_string(song.bytes.size()));
    EXPECT_TRUE(part.body == song.bytes.substr(100, 1000));
  }
}

TEST_F(SongFormats, EachFormatReencodesToMp3ForTheDataSaverAndWhatTheBrowserCannotPlay) {
  for (const Registered& song : songs_) {
    if (!tunora_web::CanDecode(song.fixture.format)) continue;
    SCOPED_TRACE(song.fixture.name);
    CgiAnswer saver = Stream(song.id, "&br=64");
    ASSERT_EQ(saver.status, 200) << saver.body;
    EXPECT_EQ(saver.Header("Content-Type"), "audio/mpeg");
    Decoded decoded = Decode(saver.body);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.bitrate, 64);
    EXPECT_NEAR(decoded.seconds, kFixtureSeconds, 0.15);
    if (!tunora_web::InfoOf(song.fixture.format).browserPlays) {
      // Without a cap too: the page gets an MP3 it can play.
      CgiAnswer plain = Stream(song.id);
      ASSERT_EQ(plain.status, 200) << plain.body;
      EXPECT_EQ(plain.Header("Content-Type"), "audio/mpeg");
      EXPECT_NEAR(Decode(plain.body).seconds, kFixtureSeconds, 0.15);
    }
  }
}

TEST_F(SongFormats, APlayingTimeStartsTheSoundThere) {
  for (const Registered& song : songs_) {
    if (song.fixture.format == AudioFormat::kMp3 || !tunora_web::CanDecode(song.fixture.format)) continue;
    SCOPED_TRACE(song.fixture.name);
    for (const char* more : {"&t=3.5", "&t=2&br=96"}) {
      CgiAnswer from = Stream(song.id, more);
      ASSERT_EQ(from.status, 200) << more << from.body;
      EXPECT_EQ(from.Header("Content-Type"), "audio/mpeg") << more;
      Decoded decoded = Decode(from.body);
      EXPECT_NEAR(decoded.seconds, kFixtureSeconds - (more[3] == '3' ? 3.5 : 2), 0.15) << more;
    }
  }
}

TEST_F(SongFormats, AnAppGetsTheStoredFileOrTheMp3ItAsksFor) {
  for (const Registered& song : songs_) {
    SCOPED_TRACE(song.fixture.name);
    const tunora_web::AudioFormatInfo& info = tunora_web::InfoOf(song.fixture.format);
    // Apps play ALAC: as stored, whatever a browser can do.
    for (const char* more : {"", "&format=raw", "&format=raw&maxBitRate=64"}) {
      CgiAnswer stored = Api(song.id, more);
      ASSERT_EQ(stored.status, 200) << more;
      EXPECT_EQ(stored.Header("Content-Type"), info.contentType) << more;
      EXPECT_TRUE(stored.body == song.bytes) << more;
    }
    if (!tunora_web::CanDecode(song.fixture.format)) continue;
    CgiAnswer mp3 = Api(song.id, "&format=mp3");
    ASSERT_EQ(mp3.status, 200);
    EXPECT_EQ(mp3.Header("Content-Type"), "audio/mpeg");
    if (song.fixture.format == AudioFormat::kMp3) {
      EXPECT_TRUE(mp3.body == song.bytes) << "an MP3 is not made again";
      continue;
    }
    EXPECT_NEAR(Decode(mp3.body).seconds, kFixtureSeconds, 0.15);
    Decoded later = Decode(Api(song.id, "&timeOffset=2").body);
    EXPECT_TRUE(later.ok);
    EXPECT_NEAR(later.seconds, kFixtureSeconds - 2, 0.15);
  }
}

TEST_F(SongFormats, ADamagedFileGoesAsStoredButAnswersAnErrorWhereItMustDecode) {
  CgiAnswer stored = Stream(cutId_);
  EXPECT_EQ(stored.status, 200);
  EXPECT_EQ(stored.body.size(), 40u);
  for (const std::string& id : {cutId_, noiseId_}) {
    for (const char* more : {"&br=64", "&t=2"}) {
      CgiAnswer answer = Stream(id, more);
      EXPECT_GE(answer.status, 400) << id << more;
      EXPECT_LT(answer.status, 500) << id << more << ": " << answer.errors;
      EXPECT_FALSE(Decode(answer.body).ok) << id << more;
    }
  }
  // A format this build has no decoder for plays as stored, and says so
  // when it is asked for re-encoded.
  for (const Registered& song : songs_) {
    if (tunora_web::CanDecode(song.fixture.format)) continue;
    CgiAnswer answer = Stream(song.id, "&br=64");
    EXPECT_EQ(answer.status, 400) << song.fixture.name;
    EXPECT_NE(answer.body.find("cannot re-encode"), std::string::npos) << answer.body;
  }
}

}  // namespace
}  // namespace tunora_test

// The decoders of every stored format (web/cgi/songs/audio_decoder.h) and
// the MP3 transcode made from them, on songs the fixture encodes here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "decoded_mp3.h"
#include "format_fixtures.h"
#include "web/cgi/songs/audio_decoder.h"
#include "web/cgi/songs/transcode.h"

namespace tunora_test {
namespace {

using tunora_web::AudioDecoder;
using tunora_web::AudioFormat;
using tunora_web::DecoderFailure;
using tunora_web::DecodeStep;
using tunora_web::OpenAudioDecoder;
using tunora_web::OpenedDecoder;
using tunora_web::TranscodeOutcome;

// Every sample from where the decoder stands, a bounded number of steps.
DecodeStep DecodeAll(AudioDecoder& decoder, std::vector<int16_t>& pcm) {
  for (int steps = 0; steps < 1000000; ++steps) {
    DecodeStep step = decoder.Decode(pcm);
    if (step != DecodeStep::kMore) return step;
  }
  return DecodeStep::kMore;
}

std::string Transcoded(AudioDecoder& decoder, int kbps, TranscodeOutcome* outcome) {
  std::string mp3;
  *outcome = tunora_web::TranscodeToMp3(decoder, kbps, [&](const unsigned char* data, size_t size) {
               mp3.append(reinterpret_cast<const char*>(data), size);
               return true;
             }).outcome;
  return mp3;
}

class Decoders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char folder[] = "/tmp/tunora-decoders-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    fixtures_ = MakeFormatFixtures(folder_);
#ifdef TUNORA_DECODER_MODULE
    tunora_web::UseDecoderModule(TUNORA_DECODER_MODULE);
#endif
  }
  static void TearDownTestSuite() { system(("rm -rf '" + folder_ + "'").c_str()); }

  void TearDown() override {
    for (int fd : fds_) close(fd);
  }
  int Open(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    fds_.push_back(fd);
    return fd;
  }
  // A file of the given bytes in the suite's folder, open.
  int OpenBytes(const std::string& name, const std::string& bytes) {
    std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return Open(path);
  }

  static std::string folder_;
  static std::vector<FormatFixture> fixtures_;
  std::vector<int> fds_;
};

std::string Decoders::folder_;
std::vector<FormatFixture> Decoders::fixtures_;

TEST_F(Decoders, EachFormatIsToldByItsBytesWithItsOwnContentType) {
  struct Expected {
    const char* suffix;
    const char* contentType;
    bool browserPlays;
  };
  std::map<AudioFormat, Expected> expected = {
      {AudioFormat::kMp3, {"mp3", "audio/mpeg", true}},   {AudioFormat::kFlac, {"flac", "audio/flac", true}},
      {AudioFormat::kAac, {"m4a", "audio/mp4", true}},    {AudioFormat::kAlac, {"m4a", "audio/mp4", false}},
      {AudioFormat::kVorbis, {"ogg", "audio/ogg", true}}, {AudioFormat::kOpus, {"opus", "audio/ogg", true}},
  };
  for (const FormatFixture& fixture : fixtures_) {
    EXPECT_EQ(tunora_web::SniffAudioFormat(Open(fixture.path)), fixture.format) << fixture.name;
    const tunora_web::AudioFormatInfo& info = tunora_web::InfoOf(fixture.format);
    EXPECT_STREQ(info.suffix, expected[fixture.format].suffix) << fixture.name;
    EXPECT_STREQ(info.contentType, expected[fixture.format].contentType) << fixture.name;
    EXPECT_EQ(info.browserPlays, expected[fixture.format].browserPlays) << fixture.name;
  }
  // An ID3v2 tag before MPEG audio, and bytes that are no song.
  std::string mp3 = FileBytes(fixtures_[0].path);
  std::string tag = std::string("ID3\x03\x00\x00\x00\x00\x10\x00", 10) + std::string(2048, '\0');
  EXPECT_EQ(tunora_web::SniffAudioFormat(OpenBytes("tagged.mp3", tag + mp3)), AudioFormat::kMp3);
  std::mt19937 random(7);
  std::string noise(64 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  for (const std::string& bytes :
       {noise, std::string(), std::string(100000, 'x'), std::string("OggS\0\0\0", 7),
        std::string("\0\0\0\x10"
                    "ftypM4A \0\0\0\0",
                    16) +
            noise})
    EXPECT_EQ(tunora_web::SniffAudioFormat(OpenBytes("other", bytes)), AudioFormat::kUnknown) << bytes.size();
  EXPECT_EQ(tunora_web::FormatOfSuffix("FLAC"), AudioFormat::kFlac);
  EXPECT_EQ(tunora_web::FormatOfSuffix("opus"), AudioFormat::kOpus);
  EXPECT_EQ(tunora_web::FormatOfSuffix("wav"), AudioFormat::kUnknown);
}

TEST_F(Decoders, EachFormatDecodesWholeWithItsRateChannelsAndDuration) {
  for (const FormatFixture& fixture : fixtures_) {
    if (!tunora_web::CanDecode(fixture.format)) continue;
    SCOPED_TRACE(fixture.name);
    OpenedDecoder opened = OpenAudioDecoder(Open(fixture.path));
    ASSERT_EQ(opened.failure, DecoderFailure::kNone);
    AudioDecoder& decoder = *opened.decoder;
    EXPECT_EQ(decoder.format(), fixture.format);
    // Opus always decodes at 48 kHz.
    int rate = fixture.format == AudioFormat::kOpus ? 48000 : 44100;
    EXPECT_EQ(decoder.sampleRate(), rate);
    EXPECT_EQ(decoder.channels(), 2);
    EXPECT_NEAR(decoder.duration(), kFixtureSeconds, 0.1);
    std::vector<int16_t> pcm;
    ASSERT_EQ(DecodeAll(decoder, pcm), DecodeStep::kEnd);
    EXPECT_NEAR(static_cast<double>(pcm.size()) / 2 / rate, kFixtureSeconds, 0.1);
    // The tones at their times: samples in order, channels apart.
    for (double at : {0.5, 2.5, 5.5}) {
      EXPECT_NEAR(ToneOfLeft(pcm, 2, rate, static_cast<size_t>((at - 0.2) * rate), rate * 2 / 5),
                  FixtureToneAt(at), 15)
          << at;
    }
    std::vector<int16_t> right(pcm.begin() + 1, pcm.end());
    EXPECT_NEAR(ToneOfLeft(right, 2, rate, rate, rate), 330, 15) << "the right channel";
  }
}

TEST_F(Decoders, SeekingByTimeYieldsTheSoundOfThatTime) {
  for (const FormatFixture& fixture : fixtures_) {
    if (!tunora_web::CanDecode(fixture.format)) continue;
    SCOPED_TRACE(fixture.name);
    OpenedDecoder opened = OpenAudioDecoder(Open(fixture.path));
    ASSERT_TRUE(opened.decoder);
    AudioDecoder& decoder = *opened.decoder;
    int rate = decoder.sampleRate();
    // MPEG audio from a frame's start, and without the encoder's delay and
    // padding, which its first frame tells only a decoder from the start.
    double within = fixture.format == AudioFormat::kMp3 ? 0.1 : 0.06;
    // Forward, back again, and to the end.
    for (double at : {3.5, 1.25, 4.5}) {
      ASSERT_TRUE(decoder.SeekTo(at)) << at;
      std::vector<int16_t> pcm;
      EXPECT_EQ(DecodeAll(decoder, pcm), DecodeStep::kEnd);
      EXPECT_NEAR(static_cast<double>(pcm.size()) / 2 / rate, kFixtureSeconds - at, within) << at;
      EXPECT_NEAR(ToneOfLeft(pcm, 2, rate, rate / 20, rate * 2 / 5), FixtureToneAt(at), 15) << at;
    }
    ASSERT_TRUE(decoder.SeekTo(kFixtureSeconds + 60));
    std::vector<int16_t> pcm;
    DecodeAll(decoder, pcm);
    EXPECT_LT(pcm.size(), static_cast<size_t>(rate / 10)) << "past the end";
  }
}

TEST_F(Decoders, EachFormatTranscodesToAnMp3OfItsLengthOrOfWhatFollowsASeek) {
  for (const FormatFixture& fixture : fixtures_) {
    if (!tunora_web::CanDecode(fixture.format)) continue;
    SCOPED_TRACE(fixture.name);
    for (double at : {0.0, 2.0}) {
      OpenedDecoder opened = OpenAudioDecoder(Open(fixture.path));
      ASSERT_TRUE(opened.decoder);
      ASSERT_TRUE(opened.decoder->SeekTo(at));
      TranscodeOutcome outcome;
      std::string mp3 = Transcoded(*opened.decoder, 96, &outcome);
      EXPECT_EQ(outcome, TranscodeOutcome::kDone);
      Decoded decoded = Decode(mp3);
      ASSERT_TRUE(decoded.ok);
      EXPECT_EQ(decoded.bitrate, 96);
      // LAME's own delay and padding, without a header to say them.
      EXPECT_NEAR(decoded.seconds, kFixtureSeconds - at, 0.15) << at;
    }
  }
}

TEST_F(Decoders, CutOrRandomFilesEndInAnErrorOrWhatTheyHoldNeverACrash) {
  std::mt19937 random(11);
  for (const FormatFixture& fixture : fixtures_) {
    SCOPED_TRACE(fixture.name);
    std::string whole = FileBytes(fixture.path);
    std::string garbled = whole.substr(0, 64);
    while (garbled.size() < whole.size()) garbled.push_back(static_cast<char>(random()));
    std::string flipped = whole;
    for (size_t i = whole.size() / 10; i < whole.size(); i += 97) flipped[i] = static_cast<char>(random());
    struct Case {
      const char* what;
      std::string bytes;
    } cases[] = {{"cut in its header", whole.substr(0, 40)},
                 {"cut in half", whole.substr(0, whole.size() / 2)},
                 {"random after its magic", garbled},
                 {"damaged all through", flipped}};
    for (const Case& c : cases) {
      OpenedDecoder opened = OpenAudioDecoder(OpenBytes("damaged-" + fixture.name, c.bytes));
      if (!opened.decoder) {
        EXPECT_NE(opened.failure, DecoderFailure::kNone) << c.what;
        continue;
      }
      int rate = opened.decoder->sampleRate();
      // What decodes is at most the song's time, and a transcode of it
      // ends, whole or refused.
      std::vector<int16_t> pcm;
      EXPECT_NE(DecodeAll(*opened.decoder, pcm), DecodeStep::kMore) << c.what;
      EXPECT_LT(static_cast<double>(pcm.size()) / 2 / rate, kFixtureSeconds + 0.5) << c.what;
      opened.decoder->SeekTo(1);
      TranscodeOutcome outcome;
      Transcoded(*opened.decoder, 64, &outcome);
      EXPECT_NE(outcome, TranscodeOutcome::kSinkFailed) << c.what;
    }
  }
  // A file of a format this build does not decode is told apart from one
  // that does not decode.
  for (const FormatFixture& fixture : fixtures_) {
    if (!tunora_web::CanDecode(fixture.format)) {
      EXPECT_EQ(OpenAudioDecoder(Open(fixture.path)).failure, DecoderFailure::kNotBuiltIn) << fixture.name;
    }
  }
}

}  // namespace
}  // namespace tunora_test

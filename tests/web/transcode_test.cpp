// The transcoder (web/cgi/songs/transcode.h) and stream.cgi's br=, on a
// real MP3 made here with LAME: 8 s of stereo at 44.1 kHz, 192 kbit/s (short:
// under qemu-user LAME runs at about real time).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "decoded_mp3.h"
#include "in_process_state.h"
#include "made_mp3.h"
#include "tunora_iphone.h"
#include "tunora_sim/admin.h"
#include "web/cgi/songs/transcode.h"
#include "web/cgi/songs/transcode_slots.h"

namespace tunora_test {
namespace {

using tunora_web::TranscodeOutcome;
using tunora_web::TranscodeToMp3;

constexpr int kSongSeconds = 8;

class Transcoding : public InProcessStateTest {
 protected:
  static void SetUpTestSuite() {
    WebTest::SetUpTestSuite();
    if (root_.empty()) return;
    songPath_ = root_ + "/music/shared/real.mp3";
    std::ofstream(songPath_, std::ios::binary) << MakeMp3(kSongSeconds, 192);
    tunora_sim::SongSpec song;
    song.path = songPath_;
    song.title = "Real Tune";
    song.artist = "Band";
    song.album = "Shared Album";
    song.duration = kSongSeconds;
    song.bitrate = 192;
    song.sampleRate = 44100;
    songId_ = std::to_string(tunora_sim::AddSong(song));
  }
  void SetUp() override {
    InProcessStateTest::SetUp();
    fd_ = open(songPath_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
  }

  static std::string songPath_, songId_;
  int fd_ = -1;
};

std::string Transcoding::songPath_;
std::string Transcoding::songId_;

TEST_F(Transcoding, TheNewMp3HasTheAskedRateAndTheWholeSongOrWhatFollowsTheStart) {
  // From the start, and from the frame 4 s in that the library's seek gives.
  std::string descriptor = "/proc/self/fd/" + std::to_string(fd_);
  int64_t fourSeconds = GetSeekOffset(descriptor.c_str(), static_cast<int32_t>(4 * 44100 / 1152));
  ASSERT_GT(fourSeconds, 0);
  struct Case {
    int64_t start;
    int kbps;
    double seconds;
  } cases[] = {{0, 64, kSongSeconds},
               {0, 128, kSongSeconds},
               {fourSeconds, 96, kSongSeconds - 4},
               {0, 32, kSongSeconds}};
  for (const Case& c : cases) {
    std::string out;
    tunora_web::TranscodeResult result =
        TranscodeToMp3(fd_, c.start, c.kbps, [&](const unsigned char* data, size_t size) {
          out.append(reinterpret_cast<const char*>(data), size);
          return true;
        });
    EXPECT_EQ(result.outcome, TranscodeOutcome::kDone) << c.kbps;
    EXPECT_EQ(result.bytesWritten, static_cast<int64_t>(out.size()));
    Decoded decoded = Decode(out);
    ASSERT_TRUE(decoded.ok) << c.kbps;
    EXPECT_NEAR(decoded.seconds, c.seconds, 0.15) << c.kbps << " from " << c.start;
    EXPECT_EQ(decoded.bitrate, c.kbps);
    EXPECT_NEAR(out.size() * 8.0 / 1000 / c.seconds, c.kbps, c.kbps * 0.03) << "constant bit rate";
  }
}

TEST_F(Transcoding, ASinkThatFailsStopsTheEncodeAtOnce) {
  int calls = 0;
  tunora_web::TranscodeResult result = TranscodeToMp3(fd_, 0, 64, [&](const unsigned char*, size_t) {
    ++calls;
    return false;
  });
  EXPECT_EQ(result.outcome, TranscodeOutcome::kSinkFailed);
  EXPECT_EQ(calls, 1) << "nothing more is made for a sink that failed";
  EXPECT_EQ(result.bytesWritten, 0);
  EXPECT_LT(result.samples, 44100 * 2) << "stopped within the first seconds, not at the song's end";
}

TEST_F(Transcoding, WhatIsNoMpegAudioIsRefused) {
  std::string text = root_ + "/not-audio.txt";
  std::ofstream(text) << std::string(100000, 'x');
  int fd = open(text.c_str(), O_RDONLY | O_CLOEXEC);
  int calls = 0;
  tunora_web::TranscodeResult result = TranscodeToMp3(fd, 0, 64, [&](const unsigned char*, size_t) {
    ++calls;
    return true;
  });
  close(fd);
  EXPECT_EQ(result.outcome, TranscodeOutcome::kUndecodable);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(TranscodeToMp3(fd_, 0, 8, [](const unsigned char*, size_t) { return true; }).outcome,
            TranscodeOutcome::kUndecodable)
      << "a rate below the bound";
}

TEST_F(Transcoding, StreamReencodesBelowTheSongsOwnRateOnly) {
  CgiAnswer saver = Get("stream.cgi", "id=" + songId_ + "&br=64", CookieOf("bob"));
  ASSERT_EQ(saver.status, 200) << saver.body;
  EXPECT_EQ(saver.Header("Content-Type"), "audio/mpeg");
  EXPECT_EQ(saver.Header("Content-Length"), "");
  EXPECT_EQ(saver.Header("Accept-Ranges"), "none");
  EXPECT_EQ(saver.Header("Cache-Control"), "no-store");
  Decoded decoded = Decode(saver.body);
  EXPECT_NEAR(decoded.seconds, kSongSeconds, 0.15);
  EXPECT_EQ(decoded.bitrate, 64);

  // At a rate of which no encode is kept (the one above is).
  CgiAnswer estimated = Get("stream.cgi", "id=" + songId_ + "&br=96&estimate=1&t=5", CookieOf("bob"));
  ASSERT_EQ(estimated.status, 200);
  EXPECT_EQ(estimated.Header("Content-Length"), std::to_string((kSongSeconds - 5) * 96 * 125));
  EXPECT_EQ(estimated.body.size(), static_cast<size_t>((kSongSeconds - 5) * 96 * 125));
  EXPECT_NEAR(Decode(estimated.body).seconds, kSongSeconds - 5, 0.15);
  EXPECT_NE(estimated.Header("X-Tunora-Seek-Frames"), "");

  // At or above the song's own rate: the file itself, with ranges.
  CgiAnswer plain = Get("stream.cgi", "id=" + songId_ + "&br=192", CookieOf("bob"));
  ASSERT_EQ(plain.status, 200);
  EXPECT_EQ(plain.Header("Accept-Ranges"), "bytes");
  std::ifstream file(songPath_, std::ios::binary);
  EXPECT_EQ(plain.body, std::string(std::istreambuf_iterator<char>(file), {}));

  for (const char* bad : {"br=31", "br=321", "br=fast", "br="})
    EXPECT_EQ(Get("stream.cgi", "id=" + songId_ + "&" + bad, CookieOf("bob")).status, 400) << bad;
  EXPECT_EQ(Get("stream.cgi", "id=PersonalLibrary_1&br=64", CookieOf("bob")).status, 404)
      << "another user's song is not re-encoded either";
}

TEST_F(Transcoding, EncodesAtOnceAreBoundedByTheCpus) {
  // Every slot held here, as running encodes hold them.
  std::vector<int> held;
  for (int slot = 0; slot < tunora_web::TranscodeSlotCount(); ++slot) {
    std::string path = StateFolder() + "/transcode-slot-" + std::to_string(slot);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << slot;
    held.push_back(fd);
  }
  CgiAnswer refused = Get("stream.cgi", "id=" + songId_ + "&br=64", CookieOf("bob"));
  EXPECT_EQ(refused.status, 503);
  EXPECT_NE(refused.Header("Retry-After"), "");
  EXPECT_EQ(Get("stream.cgi", "id=" + songId_ + "&br=256", CookieOf("bob")).status, 200)
      << "a song that needs no encode still plays";
  close(held.back());
  held.pop_back();
  EXPECT_EQ(Get("stream.cgi", "id=" + songId_ + "&br=64", CookieOf("bob")).status, 200) << "one slot free";
  for (int fd : held) close(fd);
}

}  // namespace
}  // namespace tunora_test

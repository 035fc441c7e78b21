// The walk on files made by real encoders, checked against the frames a
// real decoder (libmpg123) finds in them, for every frame count.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "decoder_frames.h"
#include "encoders.h"
#include "mp3_files.h"
#include "programs.h"
#include "sandbox.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"

namespace {

using mp3_test::Bytes;
using mp3_test::DecoderFramePositions;

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int64_t FileLength(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

struct Encoding {
  const char* name;
  std::vector<std::string> command;  // input and output file follow
  int sampleRate;
  int channels;
  int version;  // of the first frame, as the parser reports it
  int layer;
};

const Encoding kEncodings[] = {
    {"mpeg1-layer3-cbr", {"lame", "--quiet", "-b", "128"}, 44100, 2, 1, 3},
    {"mpeg1-layer3-vbr", {"lame", "--quiet", "-V", "2"}, 44100, 2, 1, 3},
    {"mpeg1-layer3-crc-mono", {"lame", "--quiet", "-b", "64", "-m", "m", "-p"}, 32000, 1, 1, 3},
    {"mpeg1-layer3-48k-vbr", {"lame", "--quiet", "-V", "0"}, 48000, 2, 1, 3},
    {"mpeg2-layer3-cbr", {"lame", "--quiet", "-b", "64"}, 22050, 2, 2, 3},
    {"mpeg2-layer3-vbr", {"lame", "--quiet", "-V", "5"}, 24000, 1, 2, 3},
    {"mpeg2-layer3-16k", {"lame", "--quiet", "-b", "32"}, 16000, 1, 2, 3},
    {"mpeg1-layer2", {"twolame", "--quiet", "-b", "192"}, 44100, 2, 1, 2},
    {"mpeg1-layer2-padded-crc", {"twolame", "--quiet", "-b", "128", "-d", "-p"}, 44100, 2, 1, 2},
    {"mpeg1-layer2-48k", {"twolame", "--quiet", "-b", "256"}, 48000, 2, 1, 2},
    {"mpeg2-layer2", {"twolame", "--quiet", "-b", "64"}, 22050, 1, 2, 2},
    {"mpeg2-layer2-24k-padded", {"twolame", "--quiet", "-b", "96", "-d"}, 24000, 2, 2, 2},
    // Headers the walk rejects: MPEG-2.5 and free format.
    {"mpeg25-layer3", {"lame", "--quiet", "-b", "16"}, 8000, 1, 3, 3},
    {"free-format", {"lame", "--quiet", "--freeformat", "-b", "400"}, 44100, 2, 1, 3},
};

class EncodedFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = new tunora_test::TempDir(); }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
    made_.clear();
  }
  void SetUp() override { tunora_test::ClearLogs(); }

  // The file of one encoding, made on first use; empty when its encoder is
  // missing (the test then skips) or failed (the test fails).
  static std::string Encoded(const Encoding& encoding) {
    auto found = made_.find(encoding.name);
    if (found != made_.end()) return found->second;
    std::string path;
    if (tunora_test::OnPath(encoding.command[0])) {
      const std::string wav =
          *dir_ / (std::to_string(encoding.sampleRate) + "-" + std::to_string(encoding.channels) + ".wav");
      if (FileLength(wav) <= 0) mp3_test::WriteWav(wav, encoding.sampleRate, encoding.channels, 4.0);
      path = *dir_ / (std::string(encoding.name) + ".mp3");
      std::vector<std::string> command = encoding.command;
      command.push_back(wav);
      command.push_back(path);
      EXPECT_TRUE(tunora_test::RunQuietly(command)) << encoding.name;
    }
    made_[encoding.name] = path;
    return path;
  }

  static const Encoding& Named(const std::string& name) {
    for (const Encoding& encoding : kEncodings)
      if (name == encoding.name) return encoding;
    abort();
  }

  // A copy of an encoded file under a new name, for tagging or editing.
  static std::string Copy(const std::string& from, const std::string& name) {
    const std::string to = *dir_ / name;
    mp3_test::WriteFile(to, ReadAll(from));
    return to;
  }

  // Checks GetSeekOffset for every frame count from 0 past the last frame:
  // at the audio start, on each frame's end where the next header follows
  // at once, on the last zero of a gap of zeros before it, and at end after
  // the last frame.
  static void ExpectWalkOverFrames(const std::string& path, int64_t end,
                                   const std::vector<std::string>& endLogs = {}) {
    const std::vector<mp3_test::DecodedFrame> frames = mp3_test::DecodedFrames(path);
    ASSERT_FALSE(frames.empty()) << path;
    const Bytes bytes = ReadAll(path);
    for (size_t n = 0; n < frames.size(); ++n) {
      int64_t expected = frames[n].offset;
      if (n > 0) {
        const int64_t previousEnd = frames[n - 1].offset + frames[n - 1].length;
        ASSERT_LE(previousEnd, expected) << path << ", frame " << n;
        for (int64_t i = previousEnd; i < expected; ++i) ASSERT_EQ(bytes[i], 0) << path << ", gap byte " << i;
        if (previousEnd < expected) expected -= 1;
      }
      ASSERT_EQ(GetSeekOffset(path.c_str(), static_cast<int32_t>(n)), expected) << path << ", count " << n;
      ASSERT_EQ(tunora_test::TakeLogLines(), std::vector<std::string>{}) << path << ", count " << n;
    }
    const int64_t lastEnd = frames.back().offset + frames.back().length;
    EXPECT_EQ(GetSeekOffset(path.c_str(), static_cast<int32_t>(frames.size())), lastEnd) << path;
    EXPECT_EQ(tunora_test::TakeLogLines(), std::vector<std::string>{}) << path;
    for (int32_t n : {static_cast<int32_t>(frames.size() + 1), INT32_MAX}) {
      EXPECT_EQ(GetSeekOffset(path.c_str(), n), end) << path << ", count " << n;
      EXPECT_EQ(tunora_test::TakeLogLines(), endLogs) << path << ", count " << n;
    }
  }

  // How many frames the walk passes before it runs out.
  static int32_t FramesWalked(const std::string& path) {
    int32_t count = 0;
    while (GetSeekOffset(path.c_str(), count + 1) != GetSeekOffset(path.c_str(), count)) ++count;
    return count;
  }

  static tunora_test::TempDir* dir_;
  static std::map<std::string, std::string> made_;
};

tunora_test::TempDir* EncodedFilesTest::dir_ = nullptr;
std::map<std::string, std::string> EncodedFilesTest::made_;

#define REQUIRE_ENCODED(var, encoding)                                                       \
  const std::string var = Encoded(encoding);                                                 \
  if (var.empty()) GTEST_SKIP() << (encoding).command[0] << " is not on PATH: no real file"; \
  ASSERT_GT(FileLength(var), 0)

const std::vector<std::string> kNotFound = {"mp3_utils (N) MPEG Header not found"};

// Clean streams: the walk finds exactly the decoder's frames, the Info or
// Xing frame at the start of a LAME file included, and ends with the file.
TEST_F(EncodedFilesTest, CleanStreamsOfEveryVersionAndLayer) {
  for (const Encoding& encoding : kEncodings) {
    if (encoding.version == 3 || std::string(encoding.name) == "free-format") continue;
    SCOPED_TRACE(encoding.name);
    REQUIRE_ENCODED(path, encoding);
    const std::vector<int64_t> headers = DecoderFramePositions(path);
    ASSERT_GT(headers.size(), 20u);

    // The encoder made what the table says.
    mp3_test::OpenReader reader(path);
    int64_t position = headers[0];
    MPEG_HEADER header = {};
    ASSERT_EQ(ParseMPEG(reader.get(), &position, &header), TUNORA_MPEG_HEADER_FOUND);
    EXPECT_EQ(header.version, encoding.version);
    EXPECT_EQ(header.layer, encoding.layer);
    EXPECT_EQ(header.sampleRate, encoding.sampleRate);

    ExpectWalkOverFrames(path, FileLength(path));
  }
}

TEST_F(EncodedFilesTest, Id3v2TagWithPadding) {
  REQUIRE_ENCODED(plain, Named("mpeg1-layer3-vbr"));
  if (!tunora_test::OnPath("id3v2")) GTEST_SKIP() << "id3v2 is not on PATH: no tagged file";
  const std::string path = Copy(plain, "id3v2.mp3");
  ASSERT_TRUE(tunora_test::RunQuietly({"id3v2", "-2", "-t", "A title", "-a", "An artist", path}));
  const Bytes bytes = ReadAll(path);
  ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "ID3");

  const std::vector<int64_t> headers = DecoderFramePositions(path);
  // The padding of the tag is zeros: the first frame follows them.
  ASSERT_EQ(bytes[headers[0] - 1], 0);
  ExpectWalkOverFrames(path, FileLength(path));
}

TEST_F(EncodedFilesTest, Id3v1TagAtTheEnd) {
  // The walk searches the tag after the last frame and finds no sync: its
  // genre byte, 0xFF for none, ends the file, where no search looks.
  REQUIRE_ENCODED(plain, Named("mpeg2-layer2"));
  if (!tunora_test::OnPath("id3v2")) GTEST_SKIP() << "id3v2 is not on PATH: no tagged file";
  const std::string path = Copy(plain, "id3v1.mp3");
  ASSERT_TRUE(tunora_test::RunQuietly({"id3v2", "-1", "-t", "A title", "-a", "An artist", path}));
  ASSERT_EQ(FileLength(path), FileLength(plain) + 128);

  ExpectWalkOverFrames(path, FileLength(path) - 9, kNotFound);
}

// Zero runs between frames, placed so that headers straddle 16 KiB
// boundaries and one run ends right at a boundary.
TEST_F(EncodedFilesTest, ZeroRunsAndWindowBoundaries) {
  REQUIRE_ENCODED(plain, Named("mpeg1-layer3-cbr"));
  const Bytes original = ReadAll(plain);
  const std::vector<int64_t> frames = DecoderFramePositions(plain);

  // A target moves the first frame that comes within 500 bytes of it onto
  // it (at 16382 the header straddles a boundary, 32768 follows a run that
  // ends on one, 49151 puts the sync on a window's last byte); the others
  // put a run of that many zeros before a frame.
  struct Gap {
    size_t frame;
    int64_t zeros;   // or 0 with a target
    int64_t target;  // where the frame shall start
  };
  const Gap gaps[] = {{10, 1, 0}, {20, 3, 0}, {0, 0, 16382}, {0, 0, 32768}, {0, 0, 49151}, {100, 700, 0}};
  Bytes edited;
  size_t from = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    int64_t zeros = 0;
    for (const Gap& gap : gaps) {
      if (gap.target == 0 && gap.frame == i) zeros = gap.zeros;
      const int64_t at = static_cast<int64_t>(edited.size()) + frames[i] - static_cast<int64_t>(from);
      if (gap.target != 0 && at < gap.target && gap.target - at <= 500) zeros = gap.target - at;
    }
    if (zeros > 0) {
      edited.insert(edited.end(), original.begin() + from, original.begin() + frames[i]);
      edited.insert(edited.end(), zeros, 0);
      from = frames[i];
    }
  }
  edited.insert(edited.end(), original.begin() + from, original.end());
  const std::string path = *dir_ / "gaps.mp3";
  mp3_test::WriteFile(path, edited);

  const std::vector<int64_t> headers = DecoderFramePositions(path);
  ASSERT_EQ(headers.size(), frames.size());
  for (int64_t target : {16382, 32768, 49151})
    EXPECT_NE(std::find(headers.begin(), headers.end(), target), headers.end()) << target;
  ExpectWalkOverFrames(path, FileLength(path));
}

// Junk between the tag and the audio holding a false header: the decoder
// sees that no frame follows it, the walk takes it for a frame and jumps by
// its length into the junk before searching on.
TEST_F(EncodedFilesTest, FalseSyncInJunkAfterTheTag) {
  REQUIRE_ENCODED(plain, Named("mpeg1-layer3-cbr"));
  Bytes junk(1000, 0x11);
  const uint8_t falseHeader[] = {0xFF, 0xFB, 0x90, 0x64};
  std::copy(std::begin(falseHeader), std::end(falseHeader), junk.begin() + 100);
  const std::string path = *dir_ / "junk.mp3";
  mp3_test::WriteFile(
      path, mp3_test::Concat({mp3_test::Id3Header(0, 0, 0, 20), Bytes(20, 0x20), junk, ReadAll(plain)}));

  const std::vector<int64_t> headers = DecoderFramePositions(path);
  ASSERT_EQ(headers[0], 30 + 1000);
  EXPECT_EQ(GetSeekOffset(path.c_str(), 0), 30);
  EXPECT_EQ(GetSeekOffset(path.c_str(), 1), 30 + 100 + 417);
  // From there on the walk is one frame behind the decoder.
  for (size_t n = 1; n < headers.size(); ++n)
    ASSERT_EQ(GetSeekOffset(path.c_str(), static_cast<int32_t>(n + 1)), headers[n]) << n;
  EXPECT_EQ(GetSeekOffset(path.c_str(), INT32_MAX), FileLength(path));
}

// An ID3v1 title that holds a sync: the walk counts a frame in the tag,
// and that frame ends past the end of the file.
TEST_F(EncodedFilesTest, SyncInsideAnId3v1Tag) {
  REQUIRE_ENCODED(plain, Named("mpeg1-layer3-cbr"));
  Bytes tag(128, 0);
  const char title[] = "TAGTitle \xFF\xFB\x90\x64 end";
  std::copy(title, title + sizeof title - 1, tag.begin());
  const std::string path = *dir_ / "id3v1-sync.mp3";
  const Bytes audio = ReadAll(plain);
  mp3_test::WriteFile(path, mp3_test::Concat({audio, tag}));

  const std::vector<int64_t> headers = DecoderFramePositions(path);
  const int64_t tagStart = static_cast<int64_t>(audio.size());
  ASSERT_LT(headers.back(), tagStart);
  EXPECT_EQ(GetSeekOffset(path.c_str(), static_cast<int32_t>(headers.size())), tagStart);
  EXPECT_EQ(GetSeekOffset(path.c_str(), INT32_MAX), tagStart + 9 + 417);
}

// The decoder plays MPEG-2.5 and free-format files; the walk rejects their
// real headers (version 2.5 always, free format for a frame length of 0,
// or takes a padded one for a frame of one byte) and counts only those and
// whatever false syncs the audio data happens to hold.
TEST_F(EncodedFilesTest, HeadersTheWalkRejects) {
  for (const char* name : {"mpeg25-layer3", "free-format"}) {
    SCOPED_TRACE(name);
    REQUIRE_ENCODED(path, Named(name));
    const std::vector<int64_t> headers = DecoderFramePositions(path);
    ASSERT_GT(headers.size(), 20u);

    mp3_test::OpenReader reader(path);
    size_t accepted = 0;
    for (int64_t at : headers) {
      int64_t position = at;
      MPEG_HEADER header = {};
      header.frameLength = -1;
      const int result = ParseMPEG(reader.get(), &position, &header);
      EXPECT_EQ(position, at);
      EXPECT_EQ(header.version, Named(name).version);
      if (result == 1) {
        ++accepted;
        EXPECT_EQ(header.bitrate, 0);
        EXPECT_EQ(header.frameLength, 1);
      }
    }
    EXPECT_LT(accepted, headers.size() / 2);
    tunora_test::ClearLogs();
    EXPECT_LT(static_cast<size_t>(FramesWalked(path)), headers.size() / 2);
  }
}

}  // namespace

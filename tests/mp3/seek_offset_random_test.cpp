// GetSeekOffset reads a file its own way; on files of frames, gaps, junk
// and false syncs cut and mixed at random it must reach every offset the
// plain byte-by-byte walk reaches, and log the same lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "mp3_files.h"
#include "reference_walk.h"
#include "sandbox.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"

namespace {

using mp3_test::Bytes;
using mp3_test::Concat;
using mp3_test::Filled;
using mp3_test::Frame;

struct Kind {
  uint8_t header[4];
  int length;  // what the parser makes of it; any length for rejected ones
};

// Accepted headers of each layer and version, one of a one-byte
// free-format frame, and rejected ones.
const Kind kKinds[] = {
    {{0xFF, 0xFB, 0x90, 0x64}, 417},  {{0xFF, 0xFB, 0x92, 0x64}, 418}, {{0xFF, 0xF3, 0x80, 0xC0}, 208},
    {{0xFF, 0xFD, 0xE8, 0x00}, 1728}, {{0xFF, 0xFF, 0x12, 0x00}, 36},  {{0xFF, 0xF5, 0x84, 0x40}, 384},
    {{0xFF, 0xFB, 0x02, 0x64}, 1},    {{0xFF, 0xE3, 0x90, 0x64}, 209}, {{0xFF, 0xEA, 0x90, 0x64}, 200},
    {{0xFF, 0xF9, 0x90, 0x64}, 200},  {{0xFF, 0xFB, 0xF0, 0x64}, 200}, {{0xFF, 0xFB, 0x00, 0x64}, 200},
};

Bytes FrameOf(const Kind& kind, int length) {
  const uint8_t* h = kind.header;
  return Frame({h[0], h[1], h[2], h[3]}, static_cast<size_t>(std::max(length, 4)));
}

class RandomFile {
 public:
  explicit RandomFile(uint32_t seed) : random_(seed) {}

  Bytes Make() {
    Bytes file;
    if (Chance(4)) file = Tag();
    const int parts = Between(1, 60);
    for (int i = 0; i < parts; ++i) file = Concat({file, Part(file.size())});
    return file;
  }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int oneIn) { return Between(1, oneIn) == 1; }

  Bytes Tag() {
    // A small size, now and then with top bits set that the walk keeps.
    Bytes tag = mp3_test::Id3Header(0, 0, static_cast<uint8_t>(Between(0, 3) | (Chance(3) ? 0x80 : 0)),
                                    static_cast<uint8_t>(Between(0, 255)));
    return Concat({tag, Filled(Between(0, 1200), 0x20)});
  }

  Bytes Part(size_t at) {
    switch (Between(0, 10)) {
      case 10:
        // Junk up to a few bytes before the next read-window boundary, so
        // that what follows straddles it.
        return Junk(static_cast<int>(16384 - at % 16384 + 16384 - Between(1, 5)) % 16384 + 1, false);
      case 0:
        return Filled(Between(1, 4), 0);
      case 1:
        return Filled(Between(1, 20000), 0);
      case 2:
        return Junk(Between(1, 3000), false);
      case 3:
        return Junk(Between(1, 300), true);
      case 4:
        // A frame cut short or overlong: the next header is not where the
        // walk jumps to.
        return FrameOf(kKinds[Between(0, 2)], Between(4, 900));
      default: {
        const Kind& kind = kKinds[Between(0, std::size(kKinds) - 1)];
        Bytes frames;
        const int count = Between(1, 40);
        for (int i = 0; i < count; ++i) frames = Concat({frames, FrameOf(kind, kind.length)});
        return frames;
      }
    }
  }

  // Bytes that are neither 0 nor 0xFF, or bytes of any value.
  Bytes Junk(int count, bool anyValue) {
    Bytes junk(count);
    for (uint8_t& byte : junk) byte = static_cast<uint8_t>(anyValue ? Between(0, 255) : Between(1, 254));
    return junk;
  }

  std::mt19937 random_;
};

TEST(SeekOffsetRandom, AgreesWithTheByteByByteWalk) {
  tunora_test::TempDir dir;
  const std::string path = dir / "random.mp3";
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    const Bytes file = RandomFile(seed).Make();
    mp3_test::WriteFile(path, file);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << file.size() << " bytes");
    tunora_test::ClearLogs();
    // Every count until the walk has run out of frames, then a huge one.
    int64_t previous = -1;
    for (int32_t count = 0; count < 100000; ++count) {
      const int64_t offset = GetSeekOffset(path.c_str(), count);
      const std::vector<std::string> logs = tunora_test::TakeLogLines();
      ASSERT_EQ(offset, mp3_test::ReferenceSeekOffset(path.c_str(), count)) << "count " << count;
      ASSERT_EQ(logs, tunora_test::TakeLogLines()) << "count " << count;
      if (offset == previous) break;
      previous = offset;
    }
    EXPECT_EQ(GetSeekOffset(path.c_str(), INT32_MAX), mp3_test::ReferenceSeekOffset(path.c_str(), INT32_MAX));
  }
}

TEST(SeekOffsetRandom, EveryHeaderIsSteppedOverAsTheParserDecodesIt) {
  // Each sync byte pair FF Ex or FF Fx with each third byte, in front of
  // fill and two frames: the walk steps by the length ParseMPEG gives, or
  // one byte on where it rejects the header.
  tunora_test::TempDir dir;
  const std::string path = dir / "header.mp3";
  for (int b1 = 0xE0; b1 <= 0xFF; ++b1) {
    for (int b2 = 0; b2 <= 0xFF; ++b2) {
      const Bytes file =
          Concat({Frame({0xFF, static_cast<uint8_t>(b1), static_cast<uint8_t>(b2), 0x64}, 2000),
                  mp3_test::CbrFrames(2)});
      mp3_test::WriteFile(path, file);
      ASSERT_EQ(GetSeekOffset(path.c_str(), 1), mp3_test::ReferenceSeekOffset(path.c_str(), 1))
          << std::hex << "FF " << b1 << " " << b2;
    }
  }
  tunora_test::ClearLogs();
}

}  // namespace

// Offsets past 2 and 4 GiB, in sparse files that take no room on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "mp3_files.h"
#include "sandbox.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"

namespace {

using mp3_test::Bytes;
using mp3_test::kCbrFrameLength;

constexpr int64_t k2GiB = int64_t{1} << 31;
constexpr int64_t k4GiB = int64_t{1} << 32;

// A file of length bytes, holes except for the given pieces.
void WriteSparse(const std::string& path, int64_t length,
                 const std::vector<std::pair<int64_t, Bytes>>& pieces) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, length), 0);
  for (const auto& [offset, bytes] : pieces)
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

TEST(LargeFile, ReaderAndParserPast4GiB) {
  tunora_test::TempDir dir;
  const std::string path = dir / "large.mp3";
  const int64_t header = k4GiB + 100;
  WriteSparse(path, k4GiB + 8192, {{header, mp3_test::CbrFrame()}});

  mp3_test::OpenReader reader(path);
  ASSERT_EQ(reader->fileLength, k4GiB + 8192);
  int64_t position = k4GiB + 50;
  MPEG_HEADER parsed = {};
  ASSERT_EQ(ParseMPEG(reader.get(), &position, &parsed), TUNORA_MPEG_HEADER_FOUND);
  EXPECT_EQ(position, header);
  EXPECT_EQ(parsed.headerOffset, header);
  EXPECT_EQ(reader->windowStart, k4GiB + 50);
  EXPECT_EQ(GetByte(reader.get(), header + 1), 0xFB);
  EXPECT_EQ(GetByte(reader.get(), 100), 0);
  EXPECT_EQ(GetByte(reader.get(), header), 0xFF);
  EXPECT_EQ(reader->windowStart, header);
}

TEST(LargeFile, WalkPast2GiB) {
  tunora_test::TempDir dir;
  const std::string path = dir / "large.mp3";
  // The largest tag a size field of seven-bit bytes declares, then empty
  // space up to frames past 2 GiB.
  const int64_t frames = k2GiB + 1000;
  WriteSparse(path, frames + 3 * kCbrFrameLength,
              {{0, mp3_test::Id3Header(0x7F, 0x7F, 0x7F, 0x7F)}, {frames, mp3_test::CbrFrames(3)}});

  tunora_test::ClearLogs();
  EXPECT_EQ(GetSeekOffset(path.c_str(), 0), 268435455 + 10);
  EXPECT_EQ(GetSeekOffset(path.c_str(), 2), frames + 2 * kCbrFrameLength);
  EXPECT_EQ(GetSeekOffset(path.c_str(), 9), frames + 3 * kCbrFrameLength);
  EXPECT_EQ(tunora_test::TakeLogLines(), std::vector<std::string>{});
}

}  // namespace

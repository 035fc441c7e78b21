/*
 * Checks what GetByte returns and where it leaves the reader's window after a hit, a refill, a
 * read past the end and a failed seek. The fixture tests share one layout: 40000 numbered bytes in
 * a temporary file, read through a newly opened, zero-filled reader. The window is half-open and
 * at most 16384 bytes long, so a refill at p ends at p + 16384 or at the file's end, whichever
 * comes first.
 */
#include <gtest/gtest.h>

#include "mp3_files.h"
#include "sandbox.h"
#include "stdio_faults.h"
#include "tunora_iphone.h"

namespace {

using mp3_test::Bytes;
using mp3_test::OpenReader;

// Bytes that tell nearby positions apart and are never 17, the value of a
// byte that cannot be read.
Bytes Numbered(size_t count) {
  Bytes bytes(count);
  // The pattern repeats every 251 bytes, which does not divide 16384, so a byte taken one window
  // off has another value.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i % 251 == 17 ? 0 : i % 251);
  return bytes;
}

class GetByteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = Numbered(40000);
    mp3_test::WriteFile(path_, bytes_);
  }

  tunora_test::TempDir dir_;
  std::string path_ = dir_ / "bytes.bin";
  Bytes bytes_;
};

TEST_F(GetByteTest, FirstReadRefillsAndLaterReadsComeFromTheWindow) {
  OpenReader reader(path_);
  mp3_test::ScopedStdioFaults faults;

  EXPECT_EQ(GetByte(reader.get(), 0), bytes_[0]);
  EXPECT_EQ(faults->seeks, 1);
  EXPECT_EQ(reader->windowStart, 0);
  EXPECT_EQ(reader->windowEnd, 16384);

  EXPECT_EQ(GetByte(reader.get(), 1), bytes_[1]);
  EXPECT_EQ(GetByte(reader.get(), 16383), bytes_[16383]);
  EXPECT_EQ(faults->seeks, 1);
}

TEST_F(GetByteTest, RefillStartsAtTheRequestedByteEitherSideOfTheWindow) {
  OpenReader reader(path_);
  // This window holds 20000 to 36383, so the next read, at 36385, skips a byte and cannot pass for
  // sequential reading.
  ASSERT_EQ(GetByte(reader.get(), 20000), bytes_[20000]);

  // Past the window: the new one starts there, not at a window boundary.
  EXPECT_EQ(GetByte(reader.get(), 36385), bytes_[36385]);
  EXPECT_EQ(reader->windowStart, 36385);
  // Only 3615 bytes are left from 36385, so the window is short.
  EXPECT_EQ(reader->windowEnd, 40000);

  // Before it, likewise.
  EXPECT_EQ(GetByte(reader.get(), 19999), bytes_[19999]);
  EXPECT_EQ(reader->windowStart, 19999);
  EXPECT_EQ(reader->windowEnd, 19999 + 16384);
}

TEST_F(GetByteTest, AtOrPastTheEndGivesSeventeenAndAnEmptyWindowThere) {
  // The last offset has 32 zero low bits: cut to 32 bits it would read byte 0 instead of failing.
  for (int64_t position : {int64_t{40000}, int64_t{40001}, int64_t{5} << 32}) {
    OpenReader reader(path_);
    ASSERT_EQ(GetByte(reader.get(), 100), bytes_[100]);
    EXPECT_EQ(GetByte(reader.get(), position), TUNORA_NO_BYTE) << position;
    EXPECT_EQ(reader->windowStart, position);
    EXPECT_EQ(reader->windowEnd, position);
    // The next call tries the file again.
    EXPECT_EQ(GetByte(reader.get(), 39999), bytes_[39999]);
  }
}

TEST_F(GetByteTest, FailedPositioningGivesSeventeenAndKeepsTheWindow) {
  OpenReader reader(path_);
  ASSERT_EQ(GetByte(reader.get(), 100), bytes_[100]);
  mp3_test::ScopedStdioFaults faults;
  faults->failSeekSetTo = 30000;

  EXPECT_EQ(GetByte(reader.get(), 30000), TUNORA_NO_BYTE);
  EXPECT_EQ(GetByte(reader.get(), -1), TUNORA_NO_BYTE);  // no stream goes before its start
  EXPECT_EQ(reader->windowStart, 100);
  EXPECT_EQ(reader->windowEnd, 100 + 16384);
  EXPECT_EQ(GetByte(reader.get(), 101), bytes_[101]);
}

TEST(GetByte, WithoutReaderOrStreamGivesSeventeen) {
  EXPECT_EQ(GetByte(nullptr, 0), TUNORA_NO_BYTE);
  std::unique_ptr<MP3_READER> reader(new MP3_READER());
  EXPECT_EQ(GetByte(reader.get(), 0), TUNORA_NO_BYTE);
}

}  // namespace

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mp3_files.h"
#include "sandbox.h"
#include "stdio_faults.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"

namespace {

using mp3_test::Bytes;
using mp3_test::CbrFrame;
using mp3_test::CbrFrames;
using mp3_test::Concat;
using mp3_test::Filled;
using mp3_test::Frame;
using mp3_test::Id3Header;
using mp3_test::kCbrFrameLength;

const std::vector<std::string> kNoLines;
const std::vector<std::string> kNotFound = {"mp3_utils (N) MPEG Header not found"};

// The descriptor the next open would get: higher after a stream leaked.
int LowestFreeDescriptor() {
  const int fd = dup(0);
  close(fd);
  return fd;
}

class SeekOffsetTest : public ::testing::Test {
 protected:
  void SetUp() override { tunora_test::ClearLogs(); }

  // GetSeekOffset over a file of these bytes; the lines it logged go to logs_.
  int64_t Seek(const Bytes& file, int32_t frameCount) {
    mp3_test::WriteFile(path_, file);
    return SeekPath(path_.c_str(), frameCount);
  }

  int64_t SeekPath(const char* path, int32_t frameCount) {
    const int free = LowestFreeDescriptor();
    const int64_t offset = GetSeekOffset(path, frameCount);
    EXPECT_EQ(LowestFreeDescriptor(), free) << "the stream was not closed";
    logs_ = tunora_test::TakeLogLines();
    return offset;
  }

  tunora_test::TempDir dir_;
  std::string path_ = dir_ / "song.mp3";
  std::vector<std::string> logs_;
};

TEST_F(SeekOffsetTest, NoPathOrNoFile) {
  EXPECT_EQ(SeekPath(nullptr, 1), 0);
  EXPECT_EQ(logs_, std::vector<std::string>{"mp3_utils (N) Bad parameter."});

  const std::string missing = dir_ / "missing.mp3";
  EXPECT_EQ(SeekPath(missing.c_str(), 1), 0);
  EXPECT_EQ(logs_, std::vector<std::string>{"mp3_utils (N) Unable to open " + missing + " "});
}

// A folder would measure as a huge length and a FIFO would block the open
// for ever: neither is read.
TEST_F(SeekOffsetTest, RefusesWhatIsNotARegularFile) {
  const std::string fifo = dir_ / "song.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {dir_.path(), fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    alarm(10);  // a blocked open ends the test instead of hanging it
    EXPECT_EQ(SeekPath(path.c_str(), 1), 0);
    alarm(0);
    EXPECT_EQ(logs_, std::vector<std::string>{"mp3_utils (N) Not a regular file " + path + " "});
  }
}

TEST_F(SeekOffsetTest, AStreamThatCannotBeMeasuredIsClosed) {
  mp3_test::WriteFile(path_, CbrFrames(3));
  {
    mp3_test::ScopedStdioFaults faults;
    faults->failSeekEnd = true;
    EXPECT_EQ(SeekPath(path_.c_str(), 1), 0);
    EXPECT_EQ(logs_, std::vector<std::string>{"mp3_utils (N) Unable to seek to end " + path_ + " "});
  }
  {
    mp3_test::ScopedStdioFaults faults;
    faults->failTell = true;
    EXPECT_EQ(SeekPath(path_.c_str(), 1), 0);
    EXPECT_EQ(logs_,
              std::vector<std::string>{"mp3_utils (N) Seeking to end of input file " + path_ + " failed."});
  }
}

TEST_F(SeekOffsetTest, FilesTooShortToSearch) {
  EXPECT_EQ(Seek({}, 5), 0);
  EXPECT_EQ(logs_, kNoLines);
  EXPECT_EQ(Seek({0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0}, 5), 0);
  EXPECT_EQ(logs_, kNoLines);
}

TEST_F(SeekOffsetTest, BackToBackFramesFromTheStart) {
  const Bytes file = CbrFrames(6);
  for (int32_t count = 0; count <= 5; ++count) EXPECT_EQ(Seek(file, count), kCbrFrameLength * count);
  EXPECT_EQ(Seek(file, -3), 0);
  // The sixth ends the file: the walk stops there without a search.
  EXPECT_EQ(Seek(file, 6), 6 * kCbrFrameLength);
  EXPECT_EQ(Seek(file, 1000), 6 * kCbrFrameLength);
  EXPECT_EQ(logs_, kNoLines);
}

TEST_F(SeekOffsetTest, TheTagSizeIsTakenWholeAndNoFrameIsParsedForZeroFrames) {
  // 00 00 02 01 is 257 bytes; in 00 01 80 00 the top bit of byte 8 lands
  // on the lowest bit of byte 7.
  EXPECT_EQ(Seek(Concat({Id3Header(0, 0, 2, 1), Filled(257, 0x11), CbrFrames(2)}), 0), 267);
  EXPECT_EQ(Seek(Concat({Id3Header(0, 0, 2, 1), Filled(257, 0x11), CbrFrames(2)}), 1), 267 + kCbrFrameLength);
  EXPECT_EQ(Seek(Concat({Id3Header(0, 1, 0x80, 0), Filled(16384, 0x11), CbrFrames(2)}), -1), 16394);
  EXPECT_EQ(Seek(Concat({Id3Header(0, 1, 0x80, 0), Filled(16384, 0x11), CbrFrames(2)}), 2),
            16394 + 2 * kCbrFrameLength);

  // A declared tag longer than the file: the walk never starts.
  EXPECT_EQ(Seek(Concat({Id3Header(0, 0, 0x7F, 0x7F), CbrFrames(3)}), 2), 16383 + 10);
  EXPECT_EQ(logs_, kNoLines);
}

TEST_F(SeekOffsetTest, ATagWhoseSizeCannotBeReachedStartsTheWalkAt27) {
  const Bytes file = Concat({Id3Header(0, 0, 0, 20), Filled(25, 0x11), CbrFrames(2)});
  mp3_test::ScopedStdioFaults faults;
  faults->failSeekSetTo = 6;
  EXPECT_EQ(Seek(file, 0), 27);
  // The search from 27 finds the frame at 35.
  EXPECT_EQ(Seek(file, 1), 35 + kCbrFrameLength);
}

TEST_F(SeekOffsetTest, ZeroBytesAfterAFrameEndOnTheLastOfThem) {
  // One zero, then three, then none.
  const Bytes file = Concat({CbrFrame(), Filled(1, 0), CbrFrame(), Filled(3, 0), CbrFrames(2)});
  EXPECT_EQ(Seek(file, 1), 417);
  EXPECT_EQ(Seek(file, 2), 418 + 417 + 2);
  EXPECT_EQ(Seek(file, 3), 418 + 417 + 3 + 417);
  EXPECT_EQ(Seek(file, 4), static_cast<int64_t>(file.size()));

  // The byte right after the frame is never looked at: a zero there that
  // a non-zero byte follows leaves the offset on the frame's end.
  const Bytes gap = Concat({CbrFrame(), {0x00, 0x11, 0x22}, CbrFrames(2)});
  EXPECT_EQ(Seek(gap, 1), 417);
  EXPECT_EQ(Seek(gap, 2), 420 + 417);
  EXPECT_EQ(logs_, kNoLines);
}

TEST_F(SeekOffsetTest, RunningOutOfFrames) {
  // Bytes without a sync after the last frame: one failed search, which
  // leaves the offset one past the limit.
  const Bytes tail = Concat({CbrFrames(2), Filled(100, 0x11)});
  EXPECT_EQ(Seek(tail, 5), static_cast<int64_t>(tail.size()) - 9);
  EXPECT_EQ(logs_, kNotFound);

  // Trailing zeros: the zero skip runs up to the last byte of the file.
  const Bytes zeros = Concat({CbrFrames(2), Filled(100, 0)});
  EXPECT_EQ(Seek(zeros, 5), static_cast<int64_t>(zeros.size()) - 1);
  EXPECT_EQ(logs_, kNoLines);

  // A cut-off last frame puts the offset past the end of the file.
  const Bytes cut = Concat({CbrFrames(2), Frame({0xFF, 0xFB, 0x90, 0x64}, 300)});
  EXPECT_EQ(Seek(cut, 5), 3 * kCbrFrameLength);
  EXPECT_EQ(logs_, kNoLines);
}

TEST_F(SeekOffsetTest, NoSyncAfterTheStartOfTheAudio) {
  EXPECT_EQ(Seek(Filled(11, 0x11), 1), 2);
  EXPECT_EQ(logs_, kNotFound);
  EXPECT_EQ(Seek(Concat({Id3Header(0, 0, 0, 10), Filled(40000, 0)}), 3), 40010 - 9);
  EXPECT_EQ(logs_, kNotFound);
}

TEST_F(SeekOffsetTest, RejectedSyncsAreSteppedOver) {
  // Version 2.5 headers only: every one is rejected and none counts.
  Bytes v25;
  for (int i = 0; i < 5; ++i) v25 = Concat({v25, Frame({0xFF, 0xE3, 0x90, 0x64}, 209)});
  EXPECT_EQ(Seek(v25, 1), static_cast<int64_t>(v25.size()) - 9);
  EXPECT_EQ(logs_, kNotFound);

  // A reserved code in front of a frame.
  EXPECT_EQ(Seek(Concat({{0xFF, 0xE8, 0xFF, 0xF9, 0x90}, CbrFrames(2)}), 1), 5 + kCbrFrameLength);
}

TEST_F(SeekOffsetTest, FramesAcrossReadWindowBoundaries) {
  // A frame, bytes without a sync, then frames whose sync is the last,
  // second-last, third-last or fourth-last byte of a 16 KiB window.
  for (int before : {1, 2, 3, 4}) {
    const int second = 16384 - before;
    const Bytes file = Concat({CbrFrame(), Filled(second - kCbrFrameLength, 0x11), CbrFrames(3)});
    SCOPED_TRACE(before);
    EXPECT_EQ(Seek(file, 1), kCbrFrameLength);
    EXPECT_EQ(Seek(file, 2), second + kCbrFrameLength);
    EXPECT_EQ(Seek(file, 4), second + 3 * kCbrFrameLength);
  }
  // Zeros that end the window, the next frame starting the next one: the
  // zero skip reads past the boundary and the walk steps back over it.
  for (int zeros : {1, 2, 3}) {
    const int second = 16384 - zeros - kCbrFrameLength;
    const Bytes file = Concat(
        {CbrFrame(), Filled(second - kCbrFrameLength, 0x11), CbrFrame(), Filled(zeros, 0), CbrFrames(2)});
    SCOPED_TRACE(zeros);
    EXPECT_EQ(Seek(file, 2), 16383);
    EXPECT_EQ(Seek(file, 3), 16384 + kCbrFrameLength);
  }
  // A rejected header across the boundary (FF FF FB: bitrate index 15)
  // whose second byte starts the real one: the search goes back to it.
  for (int at : {16381, 16382}) {
    const Bytes file = Concat({CbrFrame(), Filled(at - kCbrFrameLength, 0x11), {0xFF}, CbrFrames(2)});
    SCOPED_TRACE(at);
    EXPECT_EQ(Seek(file, 2), at + 1 + kCbrFrameLength);
  }
}

}  // namespace

// seek and frames through the real binary, on small MPEG files written here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "run_tool.h"
#include "sandbox.h"

namespace {

using tunora_test::RunTool;

// Writes tiny MPEG files with a known layout, so every expected offset can be worked out by hand,
// then runs seek and frames on them. Files that are missing, hold no frames or are not regular
// files must end in exit code 1, a malformed frame count in 2. Each test keeps its files in a
// TempDir, which must outlive the runs that read them.
constexpr int kFrameBytes = 417;  // MPEG-1 layer III, 128 kbit/s, 44100 Hz, no padding

// An optional ID3v2 tag whose size field is 00 00 02 01 (267 bytes with its
// header), then `frames` back-to-back frames, then `tail` zero bytes.
std::string WriteMpeg(const tunora_test::TempDir& dir, const char* name, bool tagged, int frames,
                      int tail = 0) {
  std::string bytes;
  if (tagged) {
    // The length is given because the literal holds zero bytes, at which a plain conversion would
    // stop. The size bytes 02 01 mean 2 * 128 + 1 = 257, the number of bytes appended next.
    bytes = std::string("ID3\x03\x00\x00\x00\x00\x02\x01", 10);
    bytes.append(257, '\0');
  }
  for (int i = 0; i < frames; ++i) {
    // The length follows from the header: 144 * 128000 / 44100 = 417.96, cut to 417. The filler
    // 0x55 never forms the 0xFF that starts a frame header.
    std::string frame(kFrameBytes, '\x55');
    frame.replace(0, 4, "\xFF\xFB\x90\x64");
    bytes += frame;
  }
  bytes.append(static_cast<size_t>(tail), '\0');
  std::string path = dir / name;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // tool reads it.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(ToolSeek, OffsetAfterFramesCountsFromTheEndOfTheTag) {
  tunora_test::TempDir dir;
  std::string tagged = WriteMpeg(dir, "tagged.mp3", true, 6, 20);
  std::string plain = WriteMpeg(dir, "plain.mp3", false, 6, 20);
  struct Case {
    std::string file;
    const char* frames;
    long long offset;
  };
  // Zero frames gives the end of the tag, or 0 without one. Three frames after the tag end at 267
  // + 1251 = 1518, two without a tag at 834.
  const Case cases[] = {{tagged, "0", 267},
                        {tagged, "3", 267 + 3 * kFrameBytes},
                        {plain, "0", 0},
                        {plain, "2", 2 * kFrameBytes}};
  for (const Case& c : cases) {
    auto run = RunTool({"--json", "seek", c.file, c.frames});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.Json()["offset"].asInt64(), c.offset) << c.file << " " << c.frames;
  }
  auto text = RunTool({"seek", tagged, "3"});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find(std::to_string(267 + 3 * kFrameBytes)), std::string::npos) << text.out;
}

TEST(ToolSeek, MissingFileFailsAndVerboseShowsTheLibraryLine) {
  tunora_test::TempDir dir;
  std::string missing = dir / "missing.mp3";
  auto quiet = RunTool({"seek", missing, "5"});
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_NE(quiet.err.find("cannot open"), std::string::npos) << quiet.err;
  // The library's log line stays hidden here; the tool's own message is enough.
  EXPECT_EQ(quiet.err.find("Unable to open"), std::string::npos) << "log lines only with -v";

  auto verbose = RunTool({"-v", "--json", "seek", missing, "5"});
  EXPECT_EQ(verbose.exitCode, 1);
  EXPECT_FALSE(verbose.Json()["ok"].asBool());
  EXPECT_NE(verbose.err.find("mp3_utils ("), std::string::npos) << verbose.err;
  EXPECT_NE(verbose.err.find("Unable to open " + missing), std::string::npos) << verbose.err;
}

// A FIFO without a writer would block a plain open for ever; the alarm
// turns such a hang into a failed run instead of a stuck test.
TEST(ToolMp3, FifoAndFolderAreRefusedWithoutWaiting) {
  tunora_test::TempDir dir;
  std::string fifo = dir / "song.mp3";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  tunora_test::ToolInput input;
  // A child ended by the alarm reports 128 plus the signal number, which fails the check for 1.
  input.alarmSeconds = 10;
  // Both commands must refuse both paths, and the message must name the path.
  for (const std::string& path : {fifo, dir.path()}) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"seek", path, "3"}, std::vector<std::string>{"frames", path}}) {
      auto run = RunTool(command, input);
      EXPECT_EQ(run.exitCode, 1) << command[0] << " " << path << ": " << run.err;
      EXPECT_NE(run.err.find("not a regular file: " + path), std::string::npos) << run.err;
    }
  }
}

TEST(ToolSeek, FrameCountMustBeANumber) {
  auto run = RunTool({"seek", "/dev/null", "many"});
  EXPECT_EQ(run.exitCode, 2);
}

TEST(ToolFrames, ListsEveryFrameAfterTheTagWithASummary) {
  tunora_test::TempDir dir;
  std::string path = WriteMpeg(dir, "tagged.mp3", true, 4, 20);
  auto run = RunTool({"--json", "frames", path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Json::Value json = run.Json();
  EXPECT_EQ(json["tagBytes"].asInt(), 267);
  EXPECT_EQ(json["count"].asInt(), 4);
  ASSERT_EQ(json["frames"].size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const Json::Value& frame = json["frames"][i];
    // The frames start at 267, 684, 1101 and 1518.
    EXPECT_EQ(frame["offset"].asInt64(), 267 + i * kFrameBytes);
    EXPECT_EQ(frame["version"].asInt(), 1);
    EXPECT_EQ(frame["layer"].asInt(), 3);
    EXPECT_EQ(frame["bitrate"].asInt(), 128);
    EXPECT_EQ(frame["sampleRate"].asInt(), 44100);
    EXPECT_EQ(frame["length"].asInt(), kFrameBytes);
  }
  // A layer III frame of MPEG-1 holds 1152 samples, so four last 4608 / 44100, about 0.104
  // seconds.
  EXPECT_NEAR(json["seconds"].asDouble(), 4 * 1152.0 / 44100, 1e-9);

  auto text = RunTool({"frames", path});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("4 frames from offset 267"), std::string::npos) << text.out;
}

TEST(ToolFrames, FileWithoutFramesOrUnreadableFails) {
  tunora_test::TempDir dir;
  // 500 zero bytes contain no frame header.
  std::string empty = WriteMpeg(dir, "silence.mp3", false, 0, 500);
  auto none = RunTool({"frames", empty});
  EXPECT_EQ(none.exitCode, 1);
  // The summary is still printed to standard output although the exit code reports failure.
  EXPECT_NE(none.out.find("0 frames"), std::string::npos) << none.out;
  auto missing = RunTool({"--json", "frames", dir / "missing.mp3"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_FALSE(missing.Json()["ok"].asBool());
}

}  // namespace

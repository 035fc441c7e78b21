/*
 * Runs ParseMPEG over hand-made files and checks its result together with the position it leaves,
 * the fields it fills and the lines it logs. Parse() does one round: write the file, open a new
 * reader, preset the header with a marker pattern, call the parser, then take the log. Tests that
 * care about the read window drive a reader themselves, and one compares the parser with the plain
 * search in SearchByteByByte. Log lines have to be taken or cleared between calls, or one call's
 * lines would be counted against the next.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>

#include "mp3_files.h"
#include "sandbox.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"

namespace {

using mp3_test::Bytes;
using mp3_test::Concat;
using mp3_test::Filled;
using mp3_test::Frame;

const std::vector<std::string> kNoLines;
// Logged when the search reaches its limit. A sync that is found but rejected also gives result 0,
// without a line, so the log tells the two apart.
const std::vector<std::string> kNotFound = {"mp3_utils (N) MPEG Header not found"};

// Every field holds a value no decoding produces, so untouched ones show.
MPEG_HEADER Untouched() {
  MPEG_HEADER header;
  // Filling by memset covers padding bytes as well, which lets tests compare whole headers with
  // memcmp.
  memset(&header, 0x5A, sizeof header);
  return header;
}

// What one call left behind. The position goes in as the search start and is overwritten by the
// parser.
struct Parsed {
  int result;
  int64_t position;
  MPEG_HEADER header;
  std::vector<std::string> logs;
};

class ParseMpegTest : public ::testing::Test {
 protected:
  void SetUp() override { tunora_test::ClearLogs(); }

  // Each call rewrites the same file and uses its own reader, so no window carries over from an
  // earlier call.
  Parsed Parse(const Bytes& file, int64_t start = 0) {
    mp3_test::WriteFile(path_, file);
    mp3_test::OpenReader reader(path_);
    Parsed parsed{0, start, Untouched(), {}};
    parsed.result = ParseMPEG(reader.get(), &parsed.position, &parsed.header);
    parsed.logs = tunora_test::TakeLogLines();
    return parsed;
  }

  tunora_test::TempDir dir_;
  std::string path_ = dir_ / "frames.mp3";
};

TEST_F(ParseMpegTest, DecodesEveryFieldOfAnMpeg1LayerIIIHeader) {
  // The length is exactly 1000000 bytes because the duration depends on it: 128 kbit/s is 16000
  // bytes per second, and 1000000 / 16000 = 62.5.
  const Parsed parsed = Parse(Concat({{0xFF, 0xFB, 0x90, 0x64}, Filled(1000000 - 4, 0)}));
  ASSERT_EQ(parsed.result, 1);
  const MPEG_HEADER& h = parsed.header;
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(h.layer, 3);
  EXPECT_EQ(h.crcProtected, 0);
  EXPECT_EQ(h.bitrate, 128);
  EXPECT_EQ(h.sampleRate, 44100);
  EXPECT_EQ(h.byteRate, 16000.0f);
  EXPECT_EQ(h.padding, 0);
  EXPECT_EQ(h.channelMode, 1);
  EXPECT_EQ(h.modeExtension, 2);
  EXPECT_EQ(h.copyright, 0);
  EXPECT_EQ(h.original, 1);
  EXPECT_EQ(h.emphasis, 0);
  // 144 * 128000 / 44100 is 417.96, rounded down. The padding bit in the second file adds one
  // byte.
  EXPECT_EQ(h.frameLength, 417);
  EXPECT_EQ(h.duration, 62.5);
  EXPECT_EQ(h.headerOffset, 0);
  EXPECT_EQ(parsed.position, 0);
  EXPECT_EQ(parsed.logs, kNoLines);

  const Parsed padded = Parse(Concat({{0xFF, 0xFB, 0x92, 0x64}, Filled(1000000 - 4, 0)}));
  EXPECT_EQ(padded.header.padding, 1);
  EXPECT_EQ(padded.header.frameLength, 418);
}

TEST_F(ParseMpegTest, TheOtherHeaderBits) {
  // CRC follows, padded, single channel, copyright, original, emphasis 3.
  const Parsed parsed = Parse(Concat({{0xFF, 0xFA, 0x92, 0xCF}, Filled(100, 0)}));
  ASSERT_EQ(parsed.result, 1);
  // The field is the header bit inverted: 0xFA has its lowest bit clear and gives 1, where 0xFB
  // gave 0.
  EXPECT_EQ(parsed.header.crcProtected, 1);
  EXPECT_EQ(parsed.header.padding, 1);
  // 0xCF is 11 00 1 1 11 in bits. The extension bits are 00, yet the field must read -1 in this
  // mode.
  EXPECT_EQ(parsed.header.channelMode, 3);
  EXPECT_EQ(parsed.header.modeExtension, -1);  // only joint stereo has one
  EXPECT_EQ(parsed.header.copyright, 1);
  EXPECT_EQ(parsed.header.original, 1);
  EXPECT_EQ(parsed.header.emphasis, 3);
}

struct Rates {
  uint8_t b1, b2;
  int version, layer, bitrate, sampleRate, frameLength;
};

// Bit rates and sample rates as ISO/IEC 11172-3 and 13818-3 list them, and
// the frame lengths they give.
const Rates kRates[] = {
    {0xFF, 0x10, 1, 1, 32, 44100, 32},   {0xFF, 0x12, 1, 1, 32, 44100, 36},
    {0xFF, 0xE8, 1, 1, 448, 32000, 672}, {0xFD, 0xE8, 1, 2, 384, 32000, 1728},
    {0xFD, 0x30, 1, 2, 56, 44100, 182},  {0xFB, 0xE4, 1, 3, 320, 48000, 960},
    {0xFB, 0x94, 1, 3, 128, 48000, 384}, {0xFB, 0x10, 1, 3, 32, 44100, 104},
    {0xF7, 0xE8, 2, 1, 256, 16000, 768}, {0xF7, 0x90, 2, 1, 144, 22050, 312},
    {0xF5, 0x84, 2, 2, 64, 24000, 384},  {0xF5, 0xE0, 2, 2, 160, 22050, 1044},
    {0xF3, 0x80, 2, 3, 64, 22050, 208},  {0xF3, 0x18, 2, 3, 8, 16000, 36},
};

TEST_F(ParseMpegTest, BitRatesSampleRatesAndFrameLengths) {
  for (const Rates& rates : kRates) {
    SCOPED_TRACE(testing::Message() << std::hex << "FF " << int{rates.b1} << " " << int{rates.b2});
    const Parsed parsed = Parse(Concat({{0xFF, rates.b1, rates.b2, 0x00}, Filled(4000, 0)}));
    ASSERT_EQ(parsed.result, 1);
    EXPECT_EQ(parsed.header.version, rates.version);
    EXPECT_EQ(parsed.header.layer, rates.layer);
    EXPECT_EQ(parsed.header.bitrate, rates.bitrate);
    EXPECT_EQ(parsed.header.sampleRate, rates.sampleRate);
    EXPECT_EQ(parsed.header.frameLength, rates.frameLength);
    // Kilobits to bytes: 1000 / 8 = 125.
    EXPECT_EQ(parsed.header.byteRate, rates.bitrate * 125.0f);
  }
}

TEST_F(ParseMpegTest, PassesBytesThatAreNoSyncPair) {
  const Parsed parsed =
      Parse(Concat({{0x00, 0xFF, 0x00, 0x11, 0x22, 0xFF, 0xFB, 0x90, 0x64}, Filled(100, 0)}));
  EXPECT_EQ(parsed.result, 1);
  // The FF at 1 is followed by 00, which lacks the three set top bits of a sync, so the search
  // goes on to the FF at 5.
  EXPECT_EQ(parsed.position, 5);
  EXPECT_EQ(parsed.header.headerOffset, 5);
}

TEST_F(ParseMpegTest, Version25IsRejectedAfterItsFieldsAreWritten) {
  const Parsed parsed = Parse(Concat({{0x11, 0x22, 0x33, 0xFF, 0xE3, 0x90, 0x64}, Filled(100, 0)}));
  EXPECT_EQ(parsed.result, 0);
  EXPECT_EQ(parsed.position, 3);
  // Only the fields written before the rejection are set below. The frame length and duration keep
  // the marker, so memcmp also proves that the parser left them alone.
  MPEG_HEADER expected = Untouched();
  expected.version = 3;
  expected.layer = 3;
  expected.crcProtected = 0;
  expected.bitrate = 80;
  expected.byteRate = 10000.0f;
  expected.sampleRate = 11025;
  expected.padding = 0;
  expected.channelMode = 1;
  expected.modeExtension = 2;
  expected.emphasis = 0;
  expected.copyright = 0;
  expected.original = 1;
  expected.headerOffset = 3;
  EXPECT_EQ(memcmp(&parsed.header, &expected, sizeof expected), 0);
  EXPECT_EQ(parsed.logs, kNoLines);
}

TEST_F(ParseMpegTest, ReservedVersionCodeWritesOnlyTheOffset) {
  // These eight values share the version bits 01 and run through every layer code and both CRC
  // settings, so the version alone must decide.
  for (int b1 = 0xE8; b1 <= 0xEF; ++b1) {
    const Parsed parsed = Parse(Concat({{0x11, 0xFF, static_cast<uint8_t>(b1), 0x90, 0x64}, Filled(100, 0)}));
    EXPECT_EQ(parsed.result, 0) << b1;
    EXPECT_EQ(parsed.position, 1) << b1;
    MPEG_HEADER expected = Untouched();
    expected.headerOffset = 1;
    EXPECT_EQ(memcmp(&parsed.header, &expected, sizeof expected), 0) << b1;
    EXPECT_EQ(parsed.logs, kNoLines);
  }
}

TEST_F(ParseMpegTest, RejectedHeadersStayOnTheirSyncWithoutAMessage) {
  struct Case {
    const char* what;
    uint8_t b1, b2;
    int layer;        // as written before the rejection
    bool lengthTold;  // the rejection came from a frame length of 0
  };
  const Case cases[] = {
      {"layer code 0", 0xF9, 0x90, -1, false},
      {"sample-rate index 3", 0xFB, 0x9C, 3, false},
      {"bitrate index 15", 0xFB, 0xF0, 3, false},
      {"free format without padding", 0xFB, 0x00, 3, true},
  };
  for (const Case& c : cases) {
    // The search starts at 1 and the sync is at 2, so an unmoved position would be noticed.
    const Parsed parsed = Parse(Concat({{0x00, 0x00, 0xFF, c.b1, c.b2, 0x64}, Filled(100, 0)}), 1);
    EXPECT_EQ(parsed.result, 0) << c.what;
    EXPECT_EQ(parsed.position, 2) << c.what;
    EXPECT_EQ(parsed.header.headerOffset, 2) << c.what;
    EXPECT_EQ(parsed.header.layer, c.layer) << c.what;
    // Three cases stop before a length is stored and keep the marker. Free format without padding
    // works out to 0, which is stored and then refused.
    EXPECT_EQ(parsed.header.frameLength, c.lengthTold ? 0 : Untouched().frameLength) << c.what;
    EXPECT_EQ(parsed.header.duration, Untouched().duration) << c.what;
    EXPECT_EQ(parsed.logs, kNoLines) << c.what;
  }
}

TEST_F(ParseMpegTest, FreeFormatWithPaddingIsAFrameWithoutADuration) {
  const Parsed layer3 = Parse(Concat({{0xFF, 0xFB, 0x02, 0x64}, Filled(100, 0)}));
  EXPECT_EQ(layer3.result, 1);
  EXPECT_EQ(layer3.header.bitrate, 0);
  EXPECT_EQ(layer3.header.frameLength, 1);
  EXPECT_EQ(layer3.header.duration, 0.0);

  const Parsed layer1 = Parse(Concat({{0xFF, 0xFF, 0x02, 0x64}, Filled(100, 0)}));
  EXPECT_EQ(layer1.result, 1);
  EXPECT_EQ(layer1.header.frameLength, 4);
  EXPECT_EQ(layer1.header.duration, 0.0);
}

TEST_F(ParseMpegTest, TheLastTenBytesAreNeverSearched) {
  const Bytes header = {0xFF, 0xFB, 0x90, 0x64};
  // A sync at fileLength - 11 is found, one at fileLength - 10 is not.
  EXPECT_EQ(Parse(Concat({Filled(19, 0x11), header, Filled(7, 0)})).result, 1);
  // Both files are 30 bytes long, which puts the limit at 20. The first has its sync at 19, the
  // last offset tried; this one has it at 20.
  const Parsed late = Parse(Concat({Filled(20, 0x11), header, Filled(6, 0)}));
  EXPECT_EQ(late.result, 0);
  EXPECT_EQ(late.position, 20);
  EXPECT_EQ(late.logs, kNotFound);

  // A search that starts at or past the limit ends at once where it began.
  for (int64_t start : {20, 21, 500}) {
    const Parsed parsed = Parse(Concat({Filled(20, 0x11), header, Filled(6, 0)}), start);
    EXPECT_EQ(parsed.result, 0);
    // A start beyond the limit is kept, not pulled back: 500 stays 500 although the limit is 20.
    EXPECT_EQ(parsed.position, start);
    EXPECT_EQ(parsed.logs, kNotFound);
  }
  // Ten bytes put the limit at 0, so even a header at the very start is not looked at.
  const Parsed tiny = Parse({0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(tiny.result, 0);
  EXPECT_EQ(tiny.position, 0);
  EXPECT_EQ(tiny.logs, kNotFound);
}

TEST_F(ParseMpegTest, SearchFromBeforeTheStartOfTheFile) {
  // Offsets below 0 read as 17, which is no sync byte, so the search passes them and finds the
  // header at 1.
  const Parsed parsed = Parse(Concat({{0x00, 0xFF, 0xFB, 0x90, 0x64}, Filled(100, 0)}), -1000);
  EXPECT_EQ(parsed.result, 1);
  EXPECT_EQ(parsed.position, 1);
}

TEST_F(ParseMpegTest, MissingArgumentsAreRefusedAndNothingIsWritten) {
  mp3_test::WriteFile(path_, Concat({{0xFF, 0xFB, 0x90, 0x64}, Filled(100, 0)}));
  mp3_test::OpenReader reader(path_);
  int64_t position = 0;
  MPEG_HEADER header = Untouched();
  const MPEG_HEADER untouched = Untouched();
  const std::vector<std::string> badParameter = {"mp3_utils (N) Bad parameter."};

  EXPECT_EQ(ParseMPEG(nullptr, &position, &header), TUNORA_MPEG_HEADER_NONE);
  EXPECT_EQ(tunora_test::TakeLogLines(), badParameter);
  EXPECT_EQ(ParseMPEG(reader.get(), nullptr, &header), TUNORA_MPEG_HEADER_NONE);
  EXPECT_EQ(tunora_test::TakeLogLines(), badParameter);
  EXPECT_EQ(ParseMPEG(reader.get(), &position, nullptr), TUNORA_MPEG_HEADER_NONE);
  EXPECT_EQ(tunora_test::TakeLogLines(), badParameter);
  EXPECT_EQ(memcmp(&header, &untouched, sizeof header), 0);
  EXPECT_EQ(reader->windowEnd, 0);  // the file was never read

  // A reader without a stream would only ever read 17s up to its limit.
  std::unique_ptr<MP3_READER> closed(new MP3_READER());
  // With a length this large, a search over an absent stream would run for about 10^12 offsets, so
  // the refusal has to come before the scan.
  closed->fileLength = int64_t{1} << 40;
  EXPECT_EQ(ParseMPEG(closed.get(), &position, &header), TUNORA_MPEG_HEADER_NONE);
  EXPECT_EQ(tunora_test::TakeLogLines(), badParameter);
  EXPECT_EQ(position, 0);
}

TEST_F(ParseMpegTest, TheHostReaderRefillsAsByteByByteReadsWould) {
  // A header whose sync is the last byte of the window: its next byte
  // refills the window from there.
  mp3_test::WriteFile(path_, Concat({Filled(16383, 0x11), {0xFF, 0xFB, 0x90, 0x64}, Filled(100, 0)}));
  mp3_test::OpenReader reader(path_);
  // Loads bytes 0 to 16383, which leaves the FF as the last byte held and the rest of the header
  // outside.
  ASSERT_EQ(GetByte(reader.get(), 0), 0x11);
  int64_t position = 0;
  MPEG_HEADER header = Untouched();
  EXPECT_EQ(ParseMPEG(reader.get(), &position, &header), TUNORA_MPEG_HEADER_FOUND);
  EXPECT_EQ(position, 16383);
  EXPECT_EQ(reader->windowStart, 16384);
  // The file is 16383 + 4 + 100 bytes long, less than a full window from 16384, so the window
  // stops at its end.
  EXPECT_EQ(reader->windowEnd, 16383 + 104);
}

// The search done one GetByte at a time: the sync scan, then the header's
// three bytes (none after a reserved version code). Returns the search
// offset it ends on.
int64_t SearchByteByByte(MP3_READER* reader, int64_t from) {
  // The same limit as the parser's, so both searches give up at the same offset.
  const int64_t limit = reader->fileLength - 10;
  for (int64_t at = from; at < limit; ++at) {
    if (GetByte(reader, at) != 0xFF) continue;
    const int b1 = GetByte(reader, at + 1);
    // A false sync still costs a read at at + 1. If the FF was the window's last byte, that read
    // has already moved the window, and the scan goes on from there.
    if ((b1 & 0xE0) != 0xE0) continue;
    if ((b1 & 0x18) == 0x08) return at;
    // Read only for their effect on the window; the values are dropped. A header that straddles
    // the window's end causes a refill here.
    for (int64_t i = 1; i <= 3; ++i) GetByte(reader, at + i);
    return at;
  }
  // Keeps a start that is already past the limit where it was.
  return std::max(from, limit);
}

TEST_F(ParseMpegTest, TheHostWindowEndsWhereAByteByByteSearchLeavesIt) {
  // Syncs, false syncs and a reserved code on and around window
  // boundaries, searched for from several offsets, with the window empty
  // or already somewhere else.
  const Bytes file = Concat({Filled(16382, 0x11),
                             {0xFF, 0xFF, 0xFB, 0x90, 0x64},
                             Filled(9000, 0x22),
                             {0xFF, 0x00, 0xFF, 0xE8, 0x33},
                             Filled(7000, 0x11),
                             {0xFF},
                             Filled(2, 0x44),
                             {0xFF, 0xF3, 0x80, 0xC0},
                             Filled(300, 0x55)});
  mp3_test::WriteFile(path_, file);
  // The bytes FF at 16382 and 16383, FF 00 at 25387, FF E8 at 25389, a lone
  // FF at 32392 and a header at 32395; a window primed at 16009 ends just
  // after that lone FF.
  for (int64_t from : {int64_t{-3}, int64_t{0}, int64_t{16383}, int64_t{16384}, int64_t{25387},
                       int64_t{25389}, int64_t{32392}, int64_t{32393}}) {
    // Here -1 means no priming, so the search begins with an empty window.
    for (int64_t primed : {int64_t{-1}, int64_t{0}, int64_t{16009}, int64_t{25388}}) {
      SCOPED_TRACE(testing::Message() << "from " << from << ", window at " << primed);
      mp3_test::OpenReader parsed(path_);
      // A second reader on the same file, primed like the first, so any difference in the final
      // windows comes from the search itself.
      mp3_test::OpenReader scanned(path_);
      if (primed >= 0) {
        GetByte(parsed.get(), primed);
        GetByte(scanned.get(), primed);
      }
      int64_t position = from;
      MPEG_HEADER header = Untouched();
      // The result is not compared because the starts end on different outcomes: 16383 is an
      // accepted header, 25389 a reserved version code.
      ParseMPEG(parsed.get(), &position, &header);
      EXPECT_EQ(position, SearchByteByByte(scanned.get(), from));
      EXPECT_EQ(parsed->windowStart, scanned->windowStart);
      EXPECT_EQ(parsed->windowEnd, scanned->windowEnd);
    }
  }
  tunora_test::ClearLogs();
}

TEST_F(ParseMpegTest, AnOverstatedLengthEndsTheSearchAtTheEndOfTheFile) {
  mp3_test::WriteFile(path_, Filled(40000, 0x11));
  mp3_test::OpenReader reader(path_);
  // The real file has 40000 bytes. Stepping through 2^50 offsets would not finish, so the search
  // has to stop reading once the data runs out.
  reader->fileLength = int64_t{1} << 50;
  int64_t position = 0;
  MPEG_HEADER header = Untouched();
  EXPECT_EQ(ParseMPEG(reader.get(), &position, &header), TUNORA_MPEG_HEADER_NONE);
  // The position is the limit from the claimed length, not the offset where the data ended.
  EXPECT_EQ(position, (int64_t{1} << 50) - 10);
  EXPECT_EQ(tunora_test::TakeLogLines(), kNotFound);
}

}  // namespace

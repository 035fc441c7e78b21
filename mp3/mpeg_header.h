// MPEG audio frame headers: the two lookup tables, what the byte after a
// sync byte says, the length of a frame, and the decoding of a header into
// MPEG_HEADER.
//
// A header is the sync byte 0xFF and three more:
//   b1: 111V VLLP  the rest of the sync, version, layer code, protection bit
//   b2: BBBB SSPx  bitrate index, sample-rate index, padding bit, private bit
//   b3: MMXX COEE  channel mode, mode extension, copyright, original, emphasis
#ifndef TUNORA_MP3_MPEG_HEADER_H
#define TUNORA_MP3_MPEG_HEADER_H

#include <stdint.h>

#include "tunora_iphone.h"

namespace tunora::mp3 {

// kbit/s by row 3 * (version - 1) + (layer - 1) and the bitrate index.
// Index 0 is free format; index 15 is rejected before any lookup. MPEG-2
// Layers II and III share a row, and MPEG-2.5 repeats MPEG-2.
inline constexpr uint32_t kBitrates[9][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // 1, I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // 1, II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // 1, III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // 2, I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // 2, II
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // 2, III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // 2.5, I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // 2.5, II
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // 2.5, III
};

// Hz by row version - 1 and the sample-rate index (3 is rejected).
inline constexpr uint32_t kSampleRates[3][4] = {
    {44100, 48000, 32000, 0},
    {22050, 24000, 16000, 0},
    {11025, 12000, 8000, 0},
};

// True when b1, the byte after a 0xFF, completes a sync.
inline bool IsSyncByte(int b1) { return (b1 & 0xE0) == 0xE0; }

// The version a sync's b1 gives: 1 (MPEG-1), 2 (MPEG-2), 3 (MPEG-2.5), or 0
// for the reserved code.
inline int VersionOf(int b1) {
  if ((b1 & 0x10) != 0) return (b1 & 0x08) != 0 ? 1 : 2;
  return (b1 & 0x08) != 0 ? 0 : 3;
}

// Bytes in the frame a header starts, by the bits that decide it: V V L L
// of b1 and B B B B S S P of b2, eleven bits in that order. 0 where
// ParseMPEG rejects the header: MPEG-2.5 or the reserved version, the
// reserved layer, sample-rate index 3, bitrate index 15, or a free-format
// frame of length 0.
struct FrameLengthTable {
  uint16_t bytes[2048] = {};
  constexpr FrameLengthTable() {
    for (int bits = 0; bits < 2048; ++bits) {
      const int versionCode = bits >> 9;
      const int layerCode = (bits >> 7) & 3;
      const int bitrateIndex = (bits >> 3) & 15;
      const int sampleRateIndex = (bits >> 1) & 3;
      const int padding = bits & 1;
      if (versionCode < 2 || layerCode == 0 || bitrateIndex == 15 || sampleRateIndex == 3) continue;
      const int version = versionCode == 3 ? 1 : 2;
      const int layer = 4 - layerCode;
      const int64_t b = int64_t{kBitrates[3 * (version - 1) + layer - 1][bitrateIndex]} * 1000;
      const int64_t f = kSampleRates[version - 1][sampleRateIndex];
      // Layer I counts four-byte slots; MPEG-2 Layer III frames carry half
      // the samples of the others.
      int64_t length = 144 * b / f + padding;
      if (layer == 1) length = 4 * (12 * b / f + padding);
      if (layer == 3 && version == 2) length = 72 * b / f + padding;
      bytes[bits] = static_cast<uint16_t>(length);
    }
  }
};
// One copy per file that uses it, reached without indirection.
constexpr FrameLengthTable kFrameLengths;

// The length of the frame a header starts, from the two bytes after its
// sync byte (b1 completes the sync); 0 for every header ParseMPEG rejects.
inline int FrameLength(int b1, int b2) { return kFrameLengths.bytes[((b1 & 0x1E) << 6) | (b2 >> 1)]; }

// Writes the fields of a header of the given version into header in their
// fixed order and stops at the first that rejects it; fields written before
// a rejection stay written. fileLength feeds the playing-time estimate.
// True when the header is accepted.
bool DecodeFrameHeader(int version, int b1, int b2, int b3, int64_t fileLength, MPEG_HEADER* header);

}  // namespace tunora::mp3

#endif

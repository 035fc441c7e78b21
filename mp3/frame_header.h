// Decoding of one MPEG audio frame header once its sync has been found.
#ifndef TUNORA_MP3_FRAME_HEADER_H
#define TUNORA_MP3_FRAME_HEADER_H

#include <stdint.h>

#include "tunora_iphone.h"

namespace tunora::mp3 {

// The three header bytes after the sync byte, one accessor per field.
class HeaderBytes {
 public:
  HeaderBytes(int b1, int b2, int b3) : b1_(b1), b2_(b2), b3_(b3) {}

  int LayerCode() const { return (b1_ >> 1) & 3; }
  bool HasCrc() const { return (b1_ & 0x01) == 0; }
  int BitrateIndex() const { return (b2_ >> 4) & 15; }
  int SampleRateIndex() const { return (b2_ >> 2) & 3; }
  int PaddingBit() const { return (b2_ >> 1) & 1; }
  int ChannelMode() const { return (b3_ >> 6) & 3; }
  int ModeExtension() const { return (b3_ >> 4) & 3; }
  int CopyrightBit() const { return (b3_ >> 3) & 1; }
  int OriginalBit() const { return (b3_ >> 2) & 1; }
  int Emphasis() const { return b3_ & 3; }
  // All three bytes at once, for telling headers apart.
  uint32_t Key() const { return static_cast<uint32_t>((b1_ << 16) | (b2_ << 8) | b3_); }

 private:
  int b1_;
  int b2_;
  int b3_;
};

// Writes the fields of a header of the given version (1, 2 or 3 for 2.5)
// into header in their fixed order and stops at the first that rejects it;
// fields written before a rejection stay written. fileLength feeds the
// playing-time estimate. True when the header is accepted.
bool DecodeFrameHeader(int version, const HeaderBytes& bytes, int64_t fileLength, MPEG_HEADER* header);

// DecodeFrameHeader for a header record that only it writes (between its
// calls, only the search's version and offset change). A header with the
// same bytes as the last one it accepted would decode to the very same
// fields, so it is accepted without the work; in a constant-bit-rate
// stream that is nearly every frame.
class RepeatingDecoder {
 public:
  bool operator()(int version, const HeaderBytes& bytes, int64_t fileLength, MPEG_HEADER* header) {
    const uint32_t key = bytes.Key();
    if (accepted_ && key == acceptedKey_) return true;
    accepted_ = DecodeFrameHeader(version, bytes, fileLength, header);
    acceptedKey_ = key;
    return accepted_;
  }

 private:
  bool accepted_ = false;
  uint32_t acceptedKey_ = 0;
};

}  // namespace tunora::mp3

#endif

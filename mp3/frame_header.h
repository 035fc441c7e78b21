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

}  // namespace tunora::mp3

#endif

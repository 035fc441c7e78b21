// The search for the next MPEG audio frame header, over any byte source.
//
// A source provides
//   int At(int64_t position): the byte there, or kNoByte;
//   int64_t FindSyncByte(int64_t from, int64_t limit): the first offset in
//     [from, limit) holding 0xFF, or limit when there is none.
// The exported ParseMPEG runs it over the host's reader; the seek-offset
// walk runs it over its own forward reader.
#ifndef TUNORA_MP3_FRAME_SEARCH_H
#define TUNORA_MP3_FRAME_SEARCH_H

#include <stdint.h>

#include "mp3/frame_header.h"
#include "mp3/reader_window.h"
#include "tunora_iphone.h"

namespace tunora::mp3 {

// Logs that the search reached its limit; one source line for every caller.
void LogHeaderNotFound();

// What the byte after a 0xFF says about the version.
enum class Sync { kNone, kReserved, kVersion1, kVersion2, kVersion25 };

inline Sync ReadSync(int b1) {
  if ((b1 & 0xF0) == 0xF0) return (b1 & 0x08) != 0 ? Sync::kVersion1 : Sync::kVersion2;
  if ((b1 & 0xE0) == 0xE0) return (b1 & 0x08) != 0 ? Sync::kReserved : Sync::kVersion25;
  return Sync::kNone;
}

inline int VersionNumber(Sync sync) {
  switch (sync) {
    case Sync::kVersion1:
      return 1;
    case Sync::kVersion2:
      return 2;
    default:
      return 3;
  }
}

// Decodes a header with DecodeFrameHeader.
struct PlainDecoder {
  bool operator()(int version, const HeaderBytes& bytes, int64_t fileLength, MPEG_HEADER* header) const {
    return DecodeFrameHeader(version, bytes, fileLength, header);
  }
};

// Finds and decodes the next header at or after *position, below the
// search limit of fileLength, with decode (PlainDecoder or one alike).
// Result 1: *position and headerOffset hold its sync byte. Result 0 after a
// sync: the header there was rejected and *position stays on that sync
// byte. Result 0 without a sync: logged, and *position is at least the
// search limit.
template <class Bytes, class Decoder = PlainDecoder>
int FindFrameHeader(Bytes& bytes, int64_t fileLength, int64_t* position, MPEG_HEADER* header,
                    Decoder&& decode = Decoder()) {
  const int64_t limit = SearchLimit(fileLength);
  for (int64_t offset = *position; offset < limit; ++offset) {
    offset = bytes.FindSyncByte(offset, limit);
    if (offset >= limit) break;
    const Sync sync = ReadSync(bytes.At(offset + 1));
    if (sync == Sync::kNone) continue;

    *position = offset;
    header->headerOffset = offset;
    if (sync == Sync::kReserved) return 0;
    header->version = VersionNumber(sync);
    const int b1 = bytes.At(offset + 1);
    const int b2 = bytes.At(offset + 2);
    const int b3 = bytes.At(offset + 3);
    return decode(header->version, HeaderBytes(b1, b2, b3), fileLength, header) ? 1 : 0;
  }
  if (*position < limit) *position = limit;
  LogHeaderNotFound();
  return 0;
}

}  // namespace tunora::mp3

#endif

// The seek-offset walk's byte source: the window of its MP3_READER, read
// forward through the file in whole windows.
//
// GetByte refills at the byte asked for. The walk, though, asks for a byte
// or two behind the furthest it has read: the byte after a rejected sync
// byte once the header's later bytes are read, and the last zero of a gap
// once the first byte after it is read. Refilling there would read every
// window boundary twice and seek at every refill. This source instead
// starts each window where the last one ended, keeping that one's last
// bytes aside, so the stream is read strictly in sequence, one fread per
// window. Any other position is still served, by a positioned refill.
#ifndef TUNORA_MP3_FORWARD_READER_H
#define TUNORA_MP3_FORWARD_READER_H

#include <stdint.h>
#include <stdio.h>

#include "mp3/frame_search.h"
#include "tunora_iphone.h"

namespace tunora::mp3 {

class ForwardReader {
 public:
  // A zero-filled reader of the open stream, fileLength bytes long. The
  // stream stays the caller's.
  ForwardReader(FILE* file, int64_t fileLength);

  // The byte at position, or kNoByte.
  int At(int64_t position) {
    const uint64_t index = static_cast<uint64_t>(position - reader_.windowStart);
    if (index < held_) return reader_.window[index];
    return AtOutsideWindow(position);
  }

  // The bytes in the window, and the file offset of the first.
  struct WindowBytes {
    const unsigned char* data;
    int64_t start;
    int64_t count;
  };
  WindowBytes Window() const { return {reader_.window, reader_.windowStart, static_cast<int64_t>(held_)}; }

  // The byte source's run of bytes in memory from position on.
  int64_t Run(int64_t position, const unsigned char** bytes);

  // The first offset in [from, last] that holds a byte other than 0
  // (kNoByte included), or the larger of from and last + 1. In a clean
  // stream that is from.
  int64_t FindNonZero(int64_t from, int64_t last) {
    if (from <= last && At(from) != 0) return from;
    return FindNonZeroOnward(from, last);
  }

  // Positions the stream for a caller of its own, keeping track of where
  // the next read starts. True on success.
  bool SeekStream(int64_t offset);

 private:
  // More than the walk ever steps back behind the window.
  static constexpr int kKeptSize = 16;
  static constexpr int64_t kUnknown = -1;

  int AtOutsideWindow(int64_t position);
  int64_t FindNonZeroOnward(int64_t from, int64_t last);
  bool KeptHolds(int64_t position) const {
    return position >= keptStart_ && position < keptStart_ + keptLength_;
  }
  // Makes the window hold position; false when no byte can be had there.
  bool Load(int64_t position);
  // Offset of the first byte of position's window: the end of the current
  // window when position lies in the window after it, else position
  // rounded down to a whole window.
  int64_t WindowStartFor(int64_t position) const;

  MP3_READER reader_;
  uint64_t held_ = 0;            // windowEnd - windowStart, for At
  int64_t streamAt_ = kUnknown;  // where the stream's next read starts
  // The last bytes of the window before the current one, when it ended
  // where the current one starts.
  unsigned char kept_[kKeptSize] = {};
  int64_t keptStart_ = 0;
  int keptLength_ = 0;
};

}  // namespace tunora::mp3

#endif

// The seek-offset walk's reader: the bytes of the MP3_READER window, read
// forward through the file without seeking back.
//
// The walk reads a few bytes behind its furthest read (a header parsed
// again one byte on, the zero skip's step back to E). Refilling at the
// requested byte, as GetByte does, would then refill twice at every window
// boundary and seek at every refill. This reader instead continues each
// window where the last one ended, keeping that one's last bytes aside, so
// the stream is read strictly in sequence in whole windows. Any other
// position is still served, by a positioned refill.
#ifndef TUNORA_MP3_FORWARD_READER_H
#define TUNORA_MP3_FORWARD_READER_H

#include <stdint.h>

#include "mp3/reader_window.h"
#include "tunora_iphone.h"

namespace tunora::mp3 {

class ForwardReader {
 public:
  // reader holds the open stream and an empty window; it stays the
  // caller's.
  explicit ForwardReader(MP3_READER* reader) : reader_(*reader) {}

  // The byte at position, or kNoByte.
  int At(int64_t position) {
    if (WindowHolds(reader_, position)) return WindowByte(reader_, position);
    return AtOutsideWindow(position);
  }

  // The first offset in [from, limit) holding 0xFF, or limit. In a clean
  // stream the walk asks on the sync byte itself.
  int64_t FindSyncByte(int64_t from, int64_t limit) {
    if (from < limit && WindowHolds(reader_, from) && WindowByte(reader_, from) == 0xFF) return from;
    return FindSyncByteOnward(from, limit);
  }

  // The first offset at or after from that holds a byte other than 0
  // (kNoByte included) or lies past last. In a clean stream that is from.
  int64_t FindNonZero(int64_t from, int64_t last) {
    if (from <= last && WindowHolds(reader_, from) && WindowByte(reader_, from) != 0) return from;
    return FindNonZeroOnward(from, last);
  }

  // Positions the stream for a caller of its own, keeping track of where
  // the next read starts. True on success.
  bool SeekStream(int64_t offset);

 private:
  static constexpr int kTailSize = 16;
  static constexpr int64_t kUnknown = -1;

  int AtOutsideWindow(int64_t position);
  int64_t FindSyncByteOnward(int64_t from, int64_t limit);
  int64_t FindNonZeroOnward(int64_t from, int64_t last);
  bool TailHolds(int64_t position) const {
    return position >= tailStart_ && position < tailStart_ + tailLength_;
  }
  // Makes the window hold position; false when no byte can be had there.
  bool Load(int64_t position);
  // Offset of the first byte of position's window: the end of the current
  // window when position lies in the window after it, else position
  // rounded down to a whole window.
  int64_t WindowStartFor(int64_t position) const;

  MP3_READER& reader_;
  int64_t streamAt_ = kUnknown;  // where the stream's next read starts
  unsigned char tail_[kTailSize] = {};
  int64_t tailStart_ = 0;
  int tailLength_ = 0;
};

}  // namespace tunora::mp3

#endif

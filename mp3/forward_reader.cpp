#define TN_LOG_UNIT "mp3_utils"
#include "mp3/forward_reader.h"
#include "common/log.h"

#include <string.h>

#include <algorithm>

namespace tunora::mp3 {

int ForwardReader::AtOutsideWindow(int64_t position) {
  if (TailHolds(position)) return tail_[position - tailStart_];
  if (!Load(position)) return kNoByte;
  return WindowByte(reader_, position);
}

int64_t ForwardReader::WindowStartFor(int64_t position) const {
  const bool filled = reader_.windowEnd > reader_.windowStart;
  if (filled && position >= reader_.windowEnd && position - reader_.windowEnd < kWindowSize)
    return reader_.windowEnd;
  return position - position % kWindowSize;
}

bool ForwardReader::Load(int64_t position) {
  if (position < 0) return false;
  const int64_t start = WindowStartFor(position);
  if (streamAt_ != start) {
    if (fseeko64(reader_.file, start, SEEK_SET) != 0) {
      streamAt_ = kUnknown;
      return false;
    }
    streamAt_ = start;
  }

  // The last bytes of the current window stay readable when the new one
  // follows it directly.
  const bool follows = start == reader_.windowEnd && reader_.windowEnd > reader_.windowStart;
  unsigned char tail[kTailSize];
  const int64_t tailStart = std::max(reader_.windowStart, reader_.windowEnd - kTailSize);
  const int tailLength = follows ? static_cast<int>(reader_.windowEnd - tailStart) : 0;
  if (tailLength > 0) memcpy(tail, &reader_.window[tailStart - reader_.windowStart], tailLength);

  const size_t got = fread(reader_.window, 1, sizeof reader_.window, reader_.file);
  streamAt_ = start + static_cast<int64_t>(got);
  if (got == 0) return false;  // the window was left as it was

  reader_.windowStart = start;
  reader_.windowEnd = start + static_cast<int64_t>(got);
  memcpy(tail_, tail, tailLength);
  tailStart_ = tailStart;
  tailLength_ = tailLength;
  return WindowHolds(reader_, position);
}

int64_t ForwardReader::FindSyncByteOnward(int64_t from, int64_t limit) {
  while (from < limit) {
    if (!WindowHolds(reader_, from)) {
      if (At(from) == 0xFF) return from;
      // Unreadable bytes are never 0xFF, and past the first one nothing
      // further can be read.
      if (!WindowHolds(reader_, from) && !TailHolds(from)) return limit;
      ++from;
      continue;
    }
    const int64_t index = from - reader_.windowStart;
    const int64_t count = std::min(limit, reader_.windowEnd) - from;
    const unsigned char* start = &reader_.window[index];
    const void* hit = memchr(start, 0xFF, static_cast<size_t>(count));
    if (hit != nullptr) return from + (static_cast<const unsigned char*>(hit) - start);
    from += count;
  }
  return limit;
}

int64_t ForwardReader::FindNonZeroOnward(int64_t from, int64_t last) {
  while (from <= last) {
    if (!WindowHolds(reader_, from)) {
      if (At(from) != 0) return from;
      ++from;
      continue;
    }
    const unsigned char* window = reader_.window;
    int64_t index = from - reader_.windowStart;
    const int64_t end = std::min(last + 1, reader_.windowEnd) - reader_.windowStart;
    while (index < end && window[index] == 0) ++index;
    from = reader_.windowStart + index;
    if (index < end) return from;
  }
  return from;
}

bool ForwardReader::SeekStream(int64_t offset) {
  const bool moved = fseeko64(reader_.file, offset, SEEK_SET) == 0;
  streamAt_ = moved ? offset : kUnknown;
  return moved;
}

}  // namespace tunora::mp3

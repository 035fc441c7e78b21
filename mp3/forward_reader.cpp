/*
 * Serves bytes from the current window first, then from the kept tail of the window before it, and
 * only then reads the file through Load. Load and SeekStream both record in streamAt_ where the
 * stream stands, which lets Load skip the seek when it is already in place; moving the stream in
 * any other way would make that record wrong.
 */
#include "mp3/forward_reader.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace tunora::mp3 {

ForwardReader::ForwardReader(FILE* file, int64_t fileLength) {
  memset(&reader_, 0, sizeof reader_);
  reader_.file = file;
  reader_.fileLength = fileLength;
}

int ForwardReader::AtOutsideWindow(int64_t position) {
  if (KeptHolds(position)) return kept_[position - keptStart_];
  if (!Load(position)) return kNoByte;
  return reader_.window[position - reader_.windowStart];
}

int64_t ForwardReader::Run(int64_t position, const unsigned char** bytes) {
  if (!WindowHolds(reader_, position)) {
    if (KeptHolds(position)) {
      *bytes = &kept_[position - keptStart_];
      return keptStart_ + keptLength_ - position;
    }
    if (!Load(position)) return 0;
  }
  *bytes = &reader_.window[position - reader_.windowStart];
  return reader_.windowEnd - position;
}

int64_t ForwardReader::WindowStartFor(int64_t position) const {
  const bool filled = reader_.windowEnd > reader_.windowStart;
  // The following window starts exactly at windowEnd, even when a short read left that off a
  // multiple of kWindowSize.
  if (filled && position >= reader_.windowEnd && position - reader_.windowEnd < kWindowSize)
    return reader_.windowEnd;
  return position - position % kWindowSize;
}

bool ForwardReader::Load(int64_t position) {
  if (position < 0) return false;
  const int64_t start = WindowStartFor(position);
  if (streamAt_ != start) {
    if (fseeko64(reader_.file, start, SEEK_SET) != 0) {
      // No window starts at kUnknown, so the next Load is forced to seek again.
      streamAt_ = kUnknown;
      return false;
    }
    streamAt_ = start;
  }

  // The last bytes of the current window stay readable when the new one
  // follows it directly.
  const bool follows = start == reader_.windowEnd && reader_.windowEnd > reader_.windowStart;
  // Held in a local first: fread overwrites the window, yet kept_ must stay unchanged if nothing
  // is read.
  unsigned char kept[kKeptSize];
  // A long window ending at 5000 keeps offsets 4984 to 4999; one shorter than kKeptSize is kept
  // whole.
  const int64_t keptStart = std::max(reader_.windowStart, reader_.windowEnd - kKeptSize);
  const int keptLength = follows ? static_cast<int>(reader_.windowEnd - keptStart) : 0;
  if (keptLength > 0) memcpy(kept, &reader_.window[keptStart - reader_.windowStart], keptLength);

  const size_t got = fread(reader_.window, 1, sizeof reader_.window, reader_.file);
  streamAt_ = start + static_cast<int64_t>(got);
  if (got == 0) return false;  // the window was left as it was

  reader_.windowStart = start;
  reader_.windowEnd = start + static_cast<int64_t>(got);
  held_ = got;
  memcpy(kept_, kept, keptLength);
  keptStart_ = keptStart;
  keptLength_ = keptLength;
  // A short read can end before position, so having read some bytes is not enough.
  return WindowHolds(reader_, position);
}

int64_t ForwardReader::FindNonZeroOnward(int64_t from, int64_t last) {
  while (from <= last) {
    const unsigned char* run = nullptr;
    const int64_t count = std::min(Run(from, &run), last + 1 - from);
    if (count <= 0) return from;  // kNoByte
    const unsigned char* nonZero = std::find_if(run, run + count, [](unsigned char b) { return b != 0; });
    from += nonZero - run;
    if (nonZero != run + count) return from;
  }
  return from;
}

bool ForwardReader::SeekStream(int64_t offset) {
  const bool moved = fseeko64(reader_.file, offset, SEEK_SET) == 0;
  streamAt_ = moved ? offset : kUnknown;
  return moved;
}

}  // namespace tunora::mp3

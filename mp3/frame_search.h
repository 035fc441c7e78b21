// The window of MP3_READER and the search for the next frame's sync in it,
// whichever way the window is refilled.
//
// The search runs over a byte source, which provides
//   int At(int64_t position): the byte there, or kNoByte;
//   int64_t Run(int64_t position, const unsigned char** bytes): how many
//     bytes from position on are in memory, *bytes pointing at the first,
//     refilling when none are; 0 when no byte can be had there.
// ParseMPEG's source refills the host's reader as GetByte does; the
// seek-offset walk's source reads the file forward (forward_reader.h).
#ifndef TUNORA_MP3_FRAME_SEARCH_H
#define TUNORA_MP3_FRAME_SEARCH_H

#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "mp3/mpeg_header.h"
#include "tunora_iphone.h"

namespace tunora::mp3 {

// Stands for a byte outside the file or unreadable. Callers keep their
// reads inside the file, so it never needs to differ from real bytes.
inline constexpr int kNoByte = TUNORA_NO_BYTE;

inline constexpr int64_t kWindowSize = sizeof(MP3_READER::window);

// True when position lies in the valid part of the window. The index test
// also keeps a reader with inconsistent bounds from reading past the array.
inline bool WindowHolds(const MP3_READER& reader, int64_t position) {
  return position >= reader.windowStart && position < reader.windowEnd &&
         static_cast<uint64_t>(position) - static_cast<uint64_t>(reader.windowStart) <
             static_cast<uint64_t>(kWindowSize);
}

// The last offset a sync search may start at, plus one: the final ten
// bytes of a file are never searched.
inline int64_t SearchLimit(int64_t fileLength) {
  return fileLength < INT64_MIN + 10 ? INT64_MIN : fileLength - 10;
}

// Logs that a search reached its limit.
void LogHeaderNotFound();

// FindSync past its first byte: a scan of the bytes in memory for 0xFF,
// refilling as it goes. Kept out of line, so that a caller's loop over
// clean frames stays small.
template <class Bytes>
[[gnu::noinline]] int64_t FindSyncOnward(Bytes& bytes, int64_t from, int64_t limit) {
  while (from < limit) {
    const unsigned char* run = nullptr;
    const int64_t count = std::min(bytes.Run(from, &run), limit - from);
    // Where no byte can be had, none further on can either, and such bytes
    // are never 0xFF.
    if (count <= 0) return limit;
    const void* hit = memchr(run, 0xFF, static_cast<size_t>(count));
    if (hit == nullptr) {
      from += count;
      continue;
    }
    from += static_cast<const unsigned char*>(hit) - run;
    if (IsSyncByte(bytes.At(from + 1))) return from;
    ++from;
  }
  return limit;
}

// The first offset in [from, limit) that holds 0xFF and a sync byte after
// it, or limit when there is none.
template <class Bytes>
int64_t FindSync(Bytes& bytes, int64_t from, int64_t limit) {
  // In a clean stream the search starts on the sync itself. Each byte is
  // read once, in order, so a source that refills at the byte asked for
  // never refills behind itself.
  if (from < limit && bytes.At(from) == 0xFF) {
    if (IsSyncByte(bytes.At(from + 1))) return from;
    ++from;
  }
  return FindSyncOnward(bytes, from, limit);
}

}  // namespace tunora::mp3

#endif

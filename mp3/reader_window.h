// What every reader of an MP3 stream shares: the window of MP3_READER and
// the value that stands for a byte that cannot be had.
#ifndef TUNORA_MP3_READER_WINDOW_H
#define TUNORA_MP3_READER_WINDOW_H

#include <stdint.h>

#include "tunora_iphone.h"

namespace tunora::mp3 {

// Returned for a byte outside the file or unreadable. Callers keep their
// reads inside the file, so it never needs to differ from real bytes.
inline constexpr int kNoByte = 17;

inline constexpr int64_t kWindowSize = sizeof(MP3_READER::window);

// True when position lies in the valid part of the window. The index test
// also keeps a reader with inconsistent bounds from reading past the array.
inline bool WindowHolds(const MP3_READER& reader, int64_t position) {
  return position >= reader.windowStart && position < reader.windowEnd &&
         static_cast<uint64_t>(position) - static_cast<uint64_t>(reader.windowStart) <
             static_cast<uint64_t>(kWindowSize);
}

inline int WindowByte(const MP3_READER& reader, int64_t position) {
  return reader.window[position - reader.windowStart];
}

// Last offset a sync search may start at, plus one: the final ten bytes of
// a file are never searched.
inline int64_t SearchLimit(int64_t fileLength) {
  return fileLength < INT64_MIN + 10 ? INT64_MIN : fileLength - 10;
}

}  // namespace tunora::mp3

#endif

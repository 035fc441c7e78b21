#define TN_LOG_UNIT "mp3_utils"
#include "common/log.h"
#include "mp3/reader_window.h"

using tunora::mp3::kNoByte;

extern "C" int GetByte(MP3_READER* reader, int64_t position) {
  if (reader == nullptr || reader->file == nullptr) return kNoByte;
  if (tunora::mp3::WindowHolds(*reader, position)) return tunora::mp3::WindowByte(*reader, position);

  // A refill starts the window exactly at the requested byte, unaligned:
  // hosts see the reader's fields.
  if (fseeko64(reader->file, position, SEEK_SET) != 0) return kNoByte;
  const size_t got = fread(reader->window, 1, sizeof reader->window, reader->file);
  reader->windowStart = position;
  reader->windowEnd = position + static_cast<int64_t>(got);
  return got == 0 ? kNoByte : reader->window[0];
}

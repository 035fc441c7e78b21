#define TN_LOG_UNIT "mp3_utils"
#include "common/log.h"

#include <string.h>

#include <algorithm>

#include "mp3/frame_search.h"

namespace tunora::mp3 {

void LogHeaderNotFound() { TN_LOGE("%s (%d) MPEG Header not found"); }

namespace {

// The host's reader, refilled only by GetByte so that its fields end as a
// byte-by-byte scan leaves them.
class HostReaderBytes {
 public:
  explicit HostReaderBytes(MP3_READER* reader) : reader_(reader) {}

  int At(int64_t position) { return GetByte(reader_, position); }

  int64_t FindSyncByte(int64_t from, int64_t limit) {
    // No stream can be positioned before its start: those bytes are all
    // kNoByte, and reading them one by one would change nothing.
    if (from < 0) from = 0;
    while (from < limit) {
      if (!WindowHolds(*reader_, from)) {
        if (At(from) == 0xFF) return from;
        // Nothing could be read here, so nothing further on either; a
        // byte-by-byte scan to the limit would cost a seek and a read for
        // every byte.
        if (!WindowHolds(*reader_, from)) return limit;
        ++from;
        continue;
      }
      const int64_t index = from - reader_->windowStart;
      const int64_t count = std::min({limit - from, reader_->windowEnd - from, kWindowSize - index});
      const unsigned char* start = &reader_->window[index];
      const void* hit = memchr(start, 0xFF, static_cast<size_t>(count));
      if (hit != nullptr) return from + (static_cast<const unsigned char*>(hit) - start);
      from += count;
    }
    return limit;
  }

 private:
  MP3_READER* reader_;
};

}  // namespace
}  // namespace tunora::mp3

extern "C" int ParseMPEG(MP3_READER* reader, int64_t* position, MPEG_HEADER* header) {
  if (reader == nullptr || reader->file == nullptr || position == nullptr || header == nullptr) {
    TN_LOGE("%s (%d) Bad parameter.");
    return 0;
  }
  tunora::mp3::HostReaderBytes bytes(reader);
  return tunora::mp3::FindFrameHeader(bytes, reader->fileLength, position, header);
}

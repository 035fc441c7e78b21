// GetByte and ParseMPEG: the exported byte reader and header parser, over
// an MP3_READER of the host's.
#include <algorithm>

#include "common/log.h"
#include "mp3/frame_search.h"
#include "mp3/mpeg_header.h"

using tunora::mp3::kNoByte;

extern "C" int GetByte(MP3_READER* reader, int64_t position) {
  if (reader == nullptr || reader->file == nullptr) return kNoByte;
  if (tunora::mp3::WindowHolds(*reader, position)) return reader->window[position - reader->windowStart];

  // A refill starts the window exactly at the requested byte, unaligned:
  // hosts see the reader's fields.
  if (fseeko64(reader->file, position, SEEK_SET) != 0) return kNoByte;
  const size_t got = fread(reader->window, 1, sizeof reader->window, reader->file);
  reader->windowStart = position;
  reader->windowEnd = position + static_cast<int64_t>(got);
  return got == 0 ? kNoByte : reader->window[0];
}

namespace tunora::mp3 {

void LogHeaderNotFound() { TN_LOGE_PAREN("MPEG Header not found"); }

namespace {

// The host's reader as a byte source, refilled only by GetByte, so that its
// fields end as a byte-by-byte scan leaves them.
class HostBytes {
 public:
  explicit HostBytes(MP3_READER* reader) : reader_(*reader) {}

  int At(int64_t position) { return GetByte(&reader_, position); }

  int64_t Run(int64_t position, const unsigned char** bytes) {
    if (!WindowHolds(reader_, position)) {
      At(position);
      if (!WindowHolds(reader_, position)) return 0;
    }
    const int64_t index = position - reader_.windowStart;
    *bytes = &reader_.window[index];
    return std::min(reader_.windowEnd - position, kWindowSize - index);
  }

 private:
  MP3_READER& reader_;
};

}  // namespace
}  // namespace tunora::mp3

extern "C" int ParseMPEG(MP3_READER* reader, int64_t* position, MPEG_HEADER* header) {
  using namespace tunora::mp3;
  if (reader == nullptr || reader->file == nullptr || position == nullptr || header == nullptr) {
    TN_LOGE_PAREN("Bad parameter.");
    return 0;
  }
  HostBytes bytes(reader);
  const int64_t limit = SearchLimit(reader->fileLength);
  // No stream can be positioned before its start: GetByte gives kNoByte for
  // all those bytes, so the search begins at 0 at the earliest.
  const int64_t sync = FindSync(bytes, std::max<int64_t>(*position, 0), limit);
  if (sync >= limit) {
    *position = std::max(*position, limit);
    LogHeaderNotFound();
    return 0;
  }

  *position = sync;
  header->headerOffset = sync;
  const int b1 = bytes.At(sync + 1);
  const int version = VersionOf(b1);
  if (version == 0) return 0;
  header->version = version;
  const int b2 = bytes.At(sync + 2);
  const int b3 = bytes.At(sync + 3);
  return DecodeFrameHeader(version, b1, b2, b3, reader->fileLength, header) ? 1 : 0;
}

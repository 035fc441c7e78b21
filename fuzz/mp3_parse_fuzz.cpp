// ParseMPEG and GetByte on arbitrary bytes in a memory stream, from
// arbitrary search offsets and with stated lengths a little off the real
// one. Checks what holds whatever the bytes: an accepted header lies where
// the search offset points, on a sync, inside the searched range, with a
// frame length; GetByte gives the stream's bytes and 17 outside them.
//
// Input: bytes 0-1 the search offset (signed, little endian), byte 2 the
// stated length's difference from the real one (signed), bytes 3-4 a
// position for GetByte; the rest is the stream.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "tunora_iphone.h"

namespace {

void Check(bool holds, const char* what) {
  if (!holds) {
    fprintf(stderr, "broken: %s\n", what);
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const int64_t start = static_cast<int16_t>(data[0] | (data[1] << 8));
  const int64_t lengthError = static_cast<int8_t>(data[2]);
  const int64_t probe = static_cast<int16_t>(data[3] | (data[4] << 8));
  const uint8_t* bytes = data + 5;
  const size_t count = size - 5;

  std::unique_ptr<uint8_t[]> copy(new uint8_t[count]);
  memcpy(copy.get(), bytes, count);
  std::unique_ptr<MP3_READER> reader(new MP3_READER());
  reader->file = fmemopen(copy.get(), count, "rb");
  if (reader->file == nullptr) return 0;
  reader->fileLength = static_cast<int64_t>(count) + lengthError;

  int64_t position = start;
  MPEG_HEADER header = {};
  const int result = ParseMPEG(reader.get(), &position, &header);
  const int64_t limit = reader->fileLength - 10;
  if (result == 1) {
    Check(position == header.headerOffset, "offset and header agree");
    Check(position >= 0 && position >= start && position < limit, "header inside the searched range");
    Check(position < static_cast<int64_t>(count) && bytes[position] == 0xFF, "header on a sync byte");
    Check(header.frameLength > 0, "frame length");
    Check(header.version == 1 || header.version == 2, "version");
    Check(header.layer >= 1 && header.layer <= 3, "layer");
    Check(header.bitrate > 0 || header.frameLength <= 4, "free format only as a padded frame");
  } else {
    Check(position >= start, "search offset never moves back");
  }
  Check(reader->windowStart <= reader->windowEnd && reader->windowEnd - reader->windowStart <= 16384,
        "window bounds");

  for (int64_t at : {probe, probe + 1, int64_t{0}, static_cast<int64_t>(count), probe - 16384}) {
    const int expected = at >= 0 && at < static_cast<int64_t>(count) ? bytes[at] : 17;
    Check(GetByte(reader.get(), at) == expected, "GetByte gives the stream's byte");
  }
  fclose(reader->file);
  return 0;
}

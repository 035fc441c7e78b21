/*
 * Opens the file, steps over a leading ID3 tag, then moves from frame to frame until frameCount
 * frames are passed or the offset comes within ten bytes of the end. The result is the offset
 * reached, or 0 when the file cannot be opened or measured.
 */
#include "reference_walk.h"

#include <stdio.h>
#include <string.h>

#include <memory>

#include "tunora_iphone.h"

namespace mp3_test {

int64_t ReferenceSeekOffset(const char* path, int32_t frameCount) {
  std::unique_ptr<MP3_READER> owned(new MP3_READER);
  MP3_READER* reader = owned.get();
  memset(reader, 0, sizeof *reader);
  reader->file = fopen64(path, "rb");
  if (reader->file == nullptr) return 0;
  if (fseeko64(reader->file, 0, SEEK_END) != 0 || (reader->fileLength = ftello64(reader->file)) == -1) {
    fclose(reader->file);
    return 0;
  }
  const int64_t length = reader->fileLength;

  int64_t offset = 0;
  if (GetByte(reader, 0) == 'I' && GetByte(reader, 1) == 'D' && GetByte(reader, 2) == '3') {
    if (fseeko64(reader->file, 6, SEEK_SET) != 0) {
      offset = 27;
    } else {
      // Each size byte carries seven bits: 00 00 02 01 gives 2 * 128 + 1 = 257, and the tag's own
      // 10-byte header makes 267.
      offset = ((int64_t{GetByte(reader, 6)} << 21) | (GetByte(reader, 7) << 14) | (GetByte(reader, 8) << 7) |
                GetByte(reader, 9)) +
               10;
    }
  }

  MPEG_HEADER header;
  memset(&header, 0, sizeof header);
  int32_t passed = 0;
  while (offset < length - 10 && passed < frameCount) {
    // A position without a header moves on by one byte and does not count as a frame.
    if (ParseMPEG(reader, &offset, &header) == TUNORA_MPEG_HEADER_NONE) {
      ++offset;
      continue;
    }
    const int64_t end = header.headerOffset + header.frameLength;
    int64_t k = 0;
    while (end + k < length && GetByte(reader, end + k + 1) == 0) ++k;
    offset = end + k;
    ++passed;
  }
  fclose(reader->file);
  return offset;
}

}  // namespace mp3_test

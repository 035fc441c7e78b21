// Where a real decoder, libmpg123, finds the frames of a file.
#ifndef TUNORA_TESTS_MP3_DECODER_FRAMES_H
#define TUNORA_TESTS_MP3_DECODER_FRAMES_H

#include <stdint.h>

#include <string>
#include <vector>

namespace mp3_test {

struct DecodedFrame {
  int64_t offset;  // of the header's sync byte
  int64_t length;  // header included
};

// Every frame libmpg123 reads, in order. An Info/Xing frame counts as a
// frame, as it does for the walk; a leading ID3v2 tag is skipped, and junk
// and gaps are resynchronised over.
std::vector<DecodedFrame> DecodedFrames(const std::string& path);

// Their offsets alone.
std::vector<int64_t> DecoderFramePositions(const std::string& path);

}  // namespace mp3_test

#endif

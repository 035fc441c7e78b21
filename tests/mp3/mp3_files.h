// Hand-made MP3 fixtures: frames, tags, gaps, and a reader over a file.
#ifndef TUNORA_TESTS_MP3_MP3_FILES_H
#define TUNORA_TESTS_MP3_MP3_FILES_H

#include <stddef.h>
#include <stdint.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tunora_iphone.h"

namespace mp3_test {

using Bytes = std::vector<uint8_t>;

// MPEG-1 Layer III, 128 kbit/s, 44100 Hz, joint stereo: 417 bytes, 418
// with the padding bit.
inline constexpr uint8_t kCbrHeader[4] = {0xFF, 0xFB, 0x90, 0x64};
inline constexpr int kCbrFrameLength = 417;

// A frame: the four header bytes, then a body of fill up to length bytes.
// The default fill is neither 0x00 nor 0xFF, so it holds no gap and no sync.
Bytes Frame(std::initializer_list<uint8_t> header, size_t length, uint8_t fill = 0x55);
Bytes CbrFrame();
// count CBR frames back to back.
Bytes CbrFrames(int count);
Bytes Filled(size_t count, uint8_t value);
// A ten-byte ID3v2 header with the given size bytes, taken as they are.
Bytes Id3Header(uint8_t s6, uint8_t s7, uint8_t s8, uint8_t s9);

Bytes Concat(std::initializer_list<Bytes> parts);

void WriteFile(const std::string& path, const Bytes& bytes);

// A zero-filled reader over an open file, its length set from the file.
class OpenReader {
 public:
  explicit OpenReader(const std::string& path);
  ~OpenReader();
  OpenReader(const OpenReader&) = delete;
  OpenReader& operator=(const OpenReader&) = delete;
  MP3_READER* get() { return reader_.get(); }
  MP3_READER* operator->() { return reader_.get(); }

 private:
  std::unique_ptr<MP3_READER> reader_;
};

}  // namespace mp3_test

#endif

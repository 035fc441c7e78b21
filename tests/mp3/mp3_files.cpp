/*
 * Assembles fixtures as byte vectors, writes them to disk and opens them as an MP3_READER.
 * OpenReader owns both the struct and its stream. If the open fails, the test is marked failed but
 * the object still exists with a null file.
 */
#include "mp3_files.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

namespace mp3_test {

Bytes Frame(std::initializer_list<uint8_t> header, size_t length, uint8_t fill) {
  Bytes frame(header);
  // This also truncates: a length below the header's size would cut header bytes off.
  frame.resize(length, fill);
  return frame;
}

Bytes CbrFrame() {
  return Frame({kCbrHeader[0], kCbrHeader[1], kCbrHeader[2], kCbrHeader[3]}, kCbrFrameLength);
}

Bytes CbrFrames(int count) {
  Bytes frames;
  for (int i = 0; i < count; ++i) frames = Concat({frames, CbrFrame()});
  return frames;
}

Bytes Filled(size_t count, uint8_t value) { return Bytes(count, value); }

Bytes Id3Header(uint8_t s6, uint8_t s7, uint8_t s8, uint8_t s9) {
  return Bytes{'I', 'D', '3', 3, 0, 0, s6, s7, s8, s9};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path << ": " << strerror(errno);
  // An empty vector's data() may be null, so nothing is passed to fwrite, yet the empty file is
  // still created.
  if (!bytes.empty()) {
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  }
  ASSERT_EQ(fclose(file), 0);
}

OpenReader::OpenReader(const std::string& path) : reader_(new MP3_READER) {
  // Plain new leaves the fields indeterminate. Zeros give an empty window, so the first GetByte
  // has to refill.
  memset(reader_.get(), 0, sizeof *reader_);
  reader_->file = fopen(path.c_str(), "rb");
  EXPECT_NE(reader_->file, nullptr) << path;
  struct stat info;
  if (stat(path.c_str(), &info) == 0) reader_->fileLength = info.st_size;
}

OpenReader::~OpenReader() {
  if (reader_->file != nullptr) fclose(reader_->file);
}

}  // namespace mp3_test

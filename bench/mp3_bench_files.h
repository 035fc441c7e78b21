// The MP3 files the seek benchmarks walk, made once and kept in the build
// tree (TUNORA_BENCH_CACHE), so that later runs start at once.
#ifndef TUNORA_BENCH_MP3_BENCH_FILES_H
#define TUNORA_BENCH_MP3_BENCH_FILES_H

#include <stdint.h>

#include <string>

namespace mp3_bench {

struct Mp3File {
  std::string path;  // empty when the file could not be made
  int64_t length = 0;
  int64_t frames = 0;
  std::string error;  // why it could not be made
};

// 128 kbit/s joint-stereo 44.1 kHz from lame, of a tone whose loudness and
// noise vary, so that the encoder's headers vary as in music.
const Mp3File& LameFile(int seconds);

// Valid MPEG-1 Layer III headers at 128 kbit/s, padded where an encoder
// pads (417 or 418 bytes), bodies of noise.
const Mp3File& SyntheticFile(int seconds);

// The first frames of a longer file, cut after the frame that ends the
// given playing time: a shorter file of the same encoder.
const Mp3File& Prefix(const Mp3File& whole, int seconds);

// Reads every byte once, so the walks run from the page cache.
int64_t ReadThrough(const std::string& path);

}  // namespace mp3_bench

#endif

// Small but real MPEG audio files for the demo appliance.
#ifndef TUNORA_SIM_MPEG_FILE_H
#define TUNORA_SIM_MPEG_FILE_H

#include <stdint.h>

#include <string>

namespace tunora_sim::detail {

struct MpegFileSpec {
  uint32_t frames = 115;  // about three seconds at 44.1 kHz
  bool id3 = false;       // lead with an ID3v2.3 tag carrying title and artist
  std::string title;
  std::string artist;
};

// The frame length of the files written: MPEG-1 Layer III, 128 kbit/s,
// 44100 Hz, no padding: 144 * 128000 / 44100 bytes.
constexpr uint32_t kMpegFrameLength = 417;
constexpr uint32_t kMpegBitrate = 128;
constexpr uint32_t kMpegSampleRate = 44100;

// Writes valid frame headers with silent (zeroed) frame bodies.
// Returns the file's size; throws std::runtime_error on failure.
int64_t WriteMpegFile(const std::string& path, const MpegFileSpec& spec);

}  // namespace tunora_sim::detail

#endif

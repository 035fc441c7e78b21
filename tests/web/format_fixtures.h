// Songs of every stored format, made by the tests themselves from one WAV
// with Debian's encoders (flac, oggenc, opusenc, ffmpeg, lame): six
// seconds of stereo at 44.1 kHz, the left channel a tone that steps up
// every second (220 Hz times the second's number from one), so that what a
// decoder yields tells the time it comes from; the right one 330 Hz.
#ifndef TUNORA_TESTS_WEB_FORMAT_FIXTURES_H
#define TUNORA_TESTS_WEB_FORMAT_FIXTURES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "web/cgi/songs/audio_format.h"

namespace tunora_test {

constexpr double kFixtureSeconds = 6;

struct FormatFixture {
  tunora_web::AudioFormat format;
  std::string name;  // "flac", "alac"
  std::string path;
};

// A sine at hz, a rotation a sample: no trigonometry per sample, which
// traps under qemu-user (web/cgi/songs/fpscr_reads.h).
class Tone {
 public:
  Tone(double hz, int rate) { Retune(hz, rate); }
  void Retune(double hz, int rate);
  double Next();  // the next value, from -1 to 1

 private:
  double phasor_[2] = {1, 0};
  double turn_[2] = {1, 0};
};

// A file's bytes, "" when it cannot be read.
std::string FileBytes(const std::string& path);

// The fixtures, made in folder (once per folder); throws when an encoder
// fails.
std::vector<FormatFixture> MakeFormatFixtures(const std::string& folder);

// The left channel's tone in Hz, from its zero crossings over the
// interleaved stereo or mono samples [from, from + count) of pcm.
double ToneOfLeft(const std::vector<int16_t>& pcm, int channels, int rate, size_t from, size_t count);

// The left channel's tone at a playing time.
inline double FixtureToneAt(double seconds) { return 220.0 * (1 + static_cast<int>(seconds)); }

}  // namespace tunora_test

#endif

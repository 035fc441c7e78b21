// Real MP3 files for the tests, made at test time by the encoders on PATH
// from PCM that the test writes itself.
#ifndef TUNORA_TESTS_MP3_ENCODERS_H
#define TUNORA_TESTS_MP3_ENCODERS_H

#include <string>

namespace mp3_test {

// A 16-bit PCM WAV file of a tone whose loudness and noise vary over time,
// so that variable bit rates vary.
void WriteWav(const std::string& path, int sampleRate, int channels, double seconds);

}  // namespace mp3_test

#endif

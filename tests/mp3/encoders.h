// Real MP3 files for the tests, made at test time by the encoders on PATH
// from PCM that the test writes itself.
#ifndef TUNORA_TESTS_MP3_ENCODERS_H
#define TUNORA_TESTS_MP3_ENCODERS_H

#include <string>
#include <vector>

namespace mp3_test {

// True when program is an executable file in a folder of PATH.
bool OnPath(const std::string& program);

// Runs argv[0] from PATH with its output discarded; true when it exits 0.
bool Run(const std::vector<std::string>& argv);

// A 16-bit PCM WAV file of a tone whose loudness and noise vary over time,
// so that variable bit rates vary.
void WriteWav(const std::string& path, int sampleRate, int channels, double seconds);

}  // namespace mp3_test

#endif

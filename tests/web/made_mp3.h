// Real MP3 for the tests of re-encoding, made here with LAME: stereo sines
// at 44.1 kHz.
#ifndef TUNORA_TESTS_WEB_MADE_MP3_H
#define TUNORA_TESTS_WEB_MADE_MP3_H

#include <string>

namespace tunora_test {

// seconds of 440 Hz left and 660 Hz right at kbps, constant rate.
std::string MakeMp3(int seconds, int kbps);

}  // namespace tunora_test

#endif

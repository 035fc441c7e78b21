/*
 * Builds a whole WAV file in memory, then writes it in one call. Because the size fields precede
 * the samples, the frame count is fixed first and the sample loop then appends exactly dataBytes
 * bytes. A failed open, write or close is a fatal test assertion, which leaves WriteWav but not
 * its caller.
 */
#include "encoders.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <cmath>

namespace mp3_test {

namespace {

void PutLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// sin(x) for x >= 0, without libm: the PowerPC glibc's sin uses an
// instruction (mffscrni) that older CPUs run as plain mffs but that
// qemu-user 7.2 rejects, and the test signal must be the same everywhere.
double Sine(double x) {
  // Whole turns are dropped first because the short series is accurate only near 0. For x = 7,
  // turns is 1.114 and x becomes 0.717.
  double turns = x / (2 * M_PI);
  x = (turns - static_cast<double>(static_cast<long long>(turns))) * 2 * M_PI;
  if (x > M_PI) x -= 2 * M_PI;
  double term = x, sum = x;
  for (int n = 1; n < 12; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

}  // namespace

void WriteWav(const std::string& path, int sampleRate, int channels, double seconds) {
  const uint32_t frames = static_cast<uint32_t>(sampleRate * seconds);
  const uint32_t dataBytes = frames * channels * 2;
  std::string wav = "RIFF";
  // This size leaves out the 8 bytes before the format name: 36 more header bytes, then the
  // samples.
  PutLittle(wav, 36 + dataBytes, 4);
  wav += "WAVEfmt ";
  PutLittle(wav, 16, 4);
  PutLittle(wav, 1, 2);  // PCM
  PutLittle(wav, channels, 2);
  PutLittle(wav, sampleRate, 4);
  PutLittle(wav, sampleRate * channels * 2, 4);
  PutLittle(wav, channels * 2, 2);
  PutLittle(wav, 16, 2);
  wav += "data";
  PutLittle(wav, dataBytes, 4);

  uint32_t noise = 12345;
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    const double loudness = 0.5 + 0.5 * Sine(2 * M_PI * 0.7 * t);
    for (int c = 0; c < channels; ++c) {
      noise = noise * 1103515245u + 12345u;
      const double hiss = (static_cast<int>((noise >> 16) & 0x7FFF) - 16384) / 16384.0;
      const double tone = Sine(2 * M_PI * (220.0 * (c + 1) + 200.0 * t) * t);
      // The factors peak at 0.6 + 0.25 = 0.85, so samples stay near 25500 and fit 16 bits.
      const double sample = loudness * (0.6 * tone + 0.25 * hiss * loudness);
      PutLittle(wav, static_cast<uint16_t>(static_cast<int16_t>(sample * 30000)), 2);
    }
  }
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  ASSERT_EQ(fwrite(wav.data(), 1, wav.size(), file), wav.size());
  ASSERT_EQ(fclose(file), 0);
}

}  // namespace mp3_test

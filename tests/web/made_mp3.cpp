#include "made_mp3.h"

#include <lame/lame.h>
#include <math.h>

#include <vector>

#include "web/cgi/songs/fpscr_reads.h"

namespace tunora_test {

std::string MakeMp3(int seconds, int kbps) {
  // Its sines and LAME's tables, under qemu-user too.
  tunora_web::RunNewFpscrReadsAsOlderCpus();
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, 44100);
  lame_set_num_channels(lame, 2);
  lame_set_brate(lame, kbps);
  lame_set_bWriteVbrTag(lame, 0);
  lame_init_params(lame);
  std::string song;
  std::vector<short> pcm(2 * 44100);
  std::vector<unsigned char> out(2 * 44100);
  // 440 Hz left, 660 Hz right, each a rotation a sample: no trigonometry
  // per sample, which traps under qemu-user (fpscr_reads.h).
  double left[2] = {1, 0}, right[2] = {1, 0};
  const double turnLeft[2] = {cos(2 * M_PI * 440 / 44100), sin(2 * M_PI * 440 / 44100)};
  const double turnRight[2] = {cos(2 * M_PI * 660 / 44100), sin(2 * M_PI * 660 / 44100)};
  auto turn = [](double* phasor, const double* by) {
    double re = phasor[0] * by[0] - phasor[1] * by[1];
    phasor[1] = phasor[0] * by[1] + phasor[1] * by[0];
    phasor[0] = re;
    return phasor[1];
  };
  for (int second = 0; second < seconds; ++second) {
    for (int i = 0; i < 44100; ++i) {
      pcm[2 * i] = static_cast<short>(12000 * turn(left, turnLeft));
      pcm[2 * i + 1] = static_cast<short>(12000 * turn(right, turnRight));
    }
    int made =
        lame_encode_buffer_interleaved(lame, pcm.data(), 44100, out.data(), static_cast<int>(out.size()));
    song.append(reinterpret_cast<char*>(out.data()), static_cast<size_t>(made));
  }
  int made = lame_encode_flush(lame, out.data(), static_cast<int>(out.size()));
  song.append(reinterpret_cast<char*>(out.data()), static_cast<size_t>(made));
  lame_close(lame);
  return song;
}

}  // namespace tunora_test

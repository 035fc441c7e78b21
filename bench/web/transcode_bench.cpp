// The transcoder's speed: a three-minute song (made here: LAME at
// 192 kbit/s from a synthesized stereo signal at 44.1 kHz) re-encoded to
// 128 kbit/s by TranscodeToMp3, against a decode-only pass of libmpg123 over
// the same file in the same run. Runs alternate; the medians are reported:
// the real-time factor (song length / time) of each, and their ratio.
//
//   transcode_bench [RUNS [SECONDS]]     (5 runs of 180 s by default)
#include <lame/lame.h>
#include <math.h>
#include <mpg123.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "web/cgi/songs/fpscr_reads.h"
#include "web/cgi/songs/transcode.h"

namespace {

constexpr int kRate = 44100;
int kSeconds = 180;
constexpr int kTargetKbps = 128;

// A tone that moves every two seconds through a scale, with its fifth and
// octave, and a little noise: enough for the encoder to work as on music,
// not on silence. Each partial turns by a fixed rotation a sample, so no
// trigonometry runs per sample (under qemu-user it traps, see fpscr_reads.h).
struct Partial {
  double re = 1, im = 0, stepRe = 1, stepIm = 0;
  void Tune(double hz) {
    stepRe = cos(2 * M_PI * hz / kRate);
    stepIm = sin(2 * M_PI * hz / kRate);
  }
  double Next() {
    double re2 = re * stepRe - im * stepIm;
    im = re * stepIm + im * stepRe;
    re = re2;
    return im;
  }
};

std::vector<unsigned char> MakeSong() {
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, kRate);
  lame_set_num_channels(lame, 2);
  lame_set_brate(lame, 192);
  lame_set_bWriteVbrTag(lame, 0);
  lame_init_params(lame);
  std::vector<unsigned char> song;
  std::vector<short> pcm(2 * kRate);
  std::vector<unsigned char> out(kRate * 2);
  unsigned noise = 12345;
  Partial partials[3];
  const double ratios[3] = {1.0, 1.5, 2.0};
  for (int second = 0; second < kSeconds; ++second) {
    double root = 110.0 * pow(2.0, (second / 2 % 12) / 12.0);
    for (int p = 0; p < 3; ++p) partials[p].Tune(root * ratios[p]);
    for (int i = 0; i < kRate; ++i) {
      double left = 0, right = 0;
      for (int p = 0; p < 3; ++p) {
        double value = partials[p].Next();
        left += value / (p + 2);
        right += value / (4 - p);
      }
      noise = noise * 1103515245 + 12345;
      double hiss = ((noise >> 16) % 2000 - 1000) / 40000.0;
      pcm[2 * i] = static_cast<short>((left + hiss) * 16000);
      pcm[2 * i + 1] = static_cast<short>((right - hiss) * 16000);
    }
    int made =
        lame_encode_buffer_interleaved(lame, pcm.data(), kRate, out.data(), static_cast<int>(out.size()));
    song.insert(song.end(), out.begin(), out.begin() + made);
  }
  int made = lame_encode_flush(lame, out.data(), static_cast<int>(out.size()));
  song.insert(song.end(), out.begin(), out.begin() + made);
  lame_close(lame);
  return song;
}

double DecodeOnly(const std::vector<unsigned char>& song) {
  auto start = std::chrono::steady_clock::now();
  mpg123_init();
  mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_open_feed(decoder);
  long samples = 0;
  for (size_t at = 0; at < song.size(); at += 16384) {
    mpg123_feed(decoder, song.data() + at, std::min<size_t>(16384, song.size() - at));
    for (;;) {
      off_t frame;
      unsigned char* audio;
      size_t bytes;
      int result = mpg123_decode_frame(decoder, &frame, &audio, &bytes);
      if (result == MPG123_NEED_MORE) break;
      samples += static_cast<long>(bytes);
    }
  }
  mpg123_delete(decoder);
  if (samples == 0) fprintf(stderr, "nothing decoded\n");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Transcode(int fd, int64_t* bytes) {
  auto start = std::chrono::steady_clock::now();
  *bytes = 0;
  tunora_web::TranscodeResult result =
      tunora_web::TranscodeToMp3(fd, 0, kTargetKbps, [&](const unsigned char*, size_t size) {
        *bytes += static_cast<int64_t>(size);
        return true;
      });
  if (result.outcome != tunora_web::TranscodeOutcome::kDone) fprintf(stderr, "the transcode failed\n");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? atoi(argv[1]) : 5;
  if (runs < 1) runs = 1;
  if (argc > 2 && atoi(argv[2]) > 0) kSeconds = atoi(argv[2]);
  // The signal's sines, under qemu-user too.
  tunora_web::RunNewFpscrReadsAsOlderCpus();
  std::vector<unsigned char> song = MakeSong();
  int fd = memfd_create("transcode-bench-song", 0);
  if (fd < 0 || write(fd, song.data(), song.size()) != static_cast<ssize_t>(song.size())) {
    perror("memfd");
    return 1;
  }
  std::vector<double> decodes, transcodes;
  int64_t bytes = 0;
  for (int run = 0; run < runs; ++run) {
    decodes.push_back(DecodeOnly(song));
    transcodes.push_back(Transcode(fd, &bytes));
  }
  double decode = Median(decodes), transcode = Median(transcodes);
  printf("song: %d s, %zu bytes at 192 kbit/s; to %d kbit/s: %lld bytes (%.1f kbit/s); %d runs, medians\n",
         kSeconds, song.size(), kTargetKbps, static_cast<long long>(bytes), bytes * 8.0 / 1000 / kSeconds,
         runs);
  printf("%-34s %10s %14s\n", "pass", "seconds", "x real time");
  printf("%-34s %10.3f %14.1f\n", "decode only (baseline)", decode, kSeconds / decode);
  printf("%-34s %10.3f %14.1f\n", "transcode to 128 kbit/s", transcode, kSeconds / transcode);
  printf("transcode / decode time: %.2f\n", transcode / decode);
  return 0;
}

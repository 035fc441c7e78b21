// GetSeekOffset walking a 60-minute 128 kbit/s MP3 file (137,813 frames,
// about 57.6 MB) from the page cache to its end, beside a plain loop of
// 16 KiB freads over the same file, timed in the same iterations. The
// figure that matters is the ratio walk / read: the goal is 1.25 at most.
// For context, the walk done byte by byte through the exported GetByte and
// ParseMPEG is measured the same way. TUNORA_BENCH_QUICK=1 uses a 2-minute
// file.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "reference_walk.h"
#include "tunora_iphone.h"

namespace {

bool Quick() { return getenv("TUNORA_BENCH_QUICK") != nullptr; }

// Frames of 1152 samples at 44100 Hz for the whole playing time.
int64_t FrameCount() {
  const int64_t seconds = Quick() ? 120 : 3600;
  return (seconds * 44100 + 1151) / 1152;
}

// A CBR file: valid MPEG-1 Layer III headers at 128 kbit/s, padded where a
// real encoder pads (417 or 418 bytes), arbitrary bodies.
std::string MakeFile(int64_t* length) {
  const char* folder = getenv("TMPDIR");
  const std::string path = std::string(folder != nullptr ? folder : "/tmp") + "/mp3_seek_bench." +
                           std::to_string(getpid()) + ".mp3";
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return "";
  std::vector<unsigned char> frame(418);
  uint32_t noise = 1;
  int64_t remainder = 0;
  *length = 0;
  for (int64_t i = 0; i < FrameCount(); ++i) {
    remainder += 144 * 128000 % 44100;
    const bool padded = remainder >= 44100;
    if (padded) remainder -= 44100;
    const size_t size = padded ? 418 : 417;
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = padded ? 0x92 : 0x90;
    frame[3] = 0x64;
    for (size_t b = 4; b < size; ++b) {
      noise = noise * 1664525u + 1013904223u;
      frame[b] = static_cast<unsigned char>(noise >> 24);
    }
    fwrite(frame.data(), 1, size, file);
    *length += static_cast<int64_t>(size);
  }
  fclose(file);
  return path;
}

// Every byte once, the way a plain reader does it.
int64_t ReadAll(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return -1;
  static unsigned char buffer[16384];
  int64_t total = 0;
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) total += static_cast<int64_t>(got);
  fclose(file);
  return total;
}

struct File {
  std::string path;
  int64_t length = 0;
  File() {
    path = MakeFile(&length);
    ReadAll(path.c_str());  // into the page cache
  }
  ~File() {
    if (!path.empty()) unlink(path.c_str());
  }
};

const File& TheFile() {
  static File file;
  return file;
}

double Seconds(std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

// Times walk and the plain read alternately; the benchmark's time is the
// walk's, and "ratio" its total over the read's.
template <class Walk>
void WalkBesideRead(benchmark::State& state, Walk walk) {
  const File& file = TheFile();
  if (file.path.empty()) {
    state.SkipWithError("cannot write the test file");
    return;
  }
  double walkTotal = 0;
  double readTotal = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int64_t read = ReadAll(file.path.c_str());
    const auto t1 = std::chrono::steady_clock::now();
    const int64_t end = walk(file.path.c_str());
    const auto t2 = std::chrono::steady_clock::now();
    if (read != file.length || end != file.length) {
      state.SkipWithError("the walk or the read did not reach the end of the file");
      return;
    }
    readTotal += Seconds(t1 - t0);
    walkTotal += Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t2 - t1));
  }
  state.counters["read_ms"] = readTotal * 1000 / static_cast<double>(state.iterations());
  state.counters["ratio"] = walkTotal / readTotal;
  state.counters["frames"] = static_cast<double>(FrameCount());
  state.SetBytesProcessed(state.iterations() * file.length);
}

void BM_GetSeekOffsetBesideRead(benchmark::State& state) {
  WalkBesideRead(state, [](const char* path) { return GetSeekOffset(path, INT32_MAX); });
}
BENCHMARK(BM_GetSeekOffsetBesideRead)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ByteByByteWalkBesideRead(benchmark::State& state) {
  WalkBesideRead(state, [](const char* path) { return mp3_test::ReferenceSeekOffset(path, INT32_MAX); });
}
BENCHMARK(BM_ByteByByteWalkBesideRead)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

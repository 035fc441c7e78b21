// GetSeekOffset walking a whole file from the page cache, beside a plain
// loop of 16 KiB freads over the same file, in alternating pairs.
//
// Each file reports, as medians of the pairs with their quartiles:
//   ratio        the walk / the plain read (the goal: 1.10 at most for the hour);
//   floor_ratio  the walk's own reading alone / the plain read: the open
//                (without blocking, fstat, fdopen), unbuffered, fseeko64 to
//                the end, ftello64, fseeko64 to 0, and 16 KiB freads into
//                an MP3_READER's window, looking at nothing: the floor of
//                that way of reading;
//   over_floor   the walk / that floor;
//   walk_ns_per_frame, read_ns_per_frame  time per frame of each;
//   own_ns_per_frame  what the walk adds to its own reading, per frame (the
//                median of walk - floor over the pairs), and own_vs_3min
//                that figure over the one of the 3-minute file of the same
//                kind: about 1 when the walk's time grows linearly with the
//                file. (Whole times per frame grow from 3 to 60 minutes on
//                their own: a short file's pages come from the CPU's cache,
//                an hour's from memory.)
// The files are 128 kbit/s: from lame (3, 15, 30 and 60 minutes, the
// shorter ones cut from the hour) and synthetic (3 and 60 minutes). For
// context, the walk done byte by byte through the exported GetByte and
// ParseMPEG is measured beside the read as well. TUNORA_BENCH_QUICK=1 uses
// the 3-minute files only and a few pairs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "mp3_bench_files.h"
#include "paired_runs.h"
#include "reference_walk.h"
#include "tunora_iphone.h"

namespace {

using mp3_bench::Mp3File;
using tunora_bench::PairedRuns;

// The reading GetSeekOffset does, without the walk.
int64_t ReadAsTheWalkReads(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  MP3_READER reader;
  memset(&reader, 0, sizeof reader);
  reader.file = fdopen(fd, "rb");
  if (reader.file == nullptr) {
    close(fd);
    return -1;
  }
  setvbuf(reader.file, nullptr, _IONBF, 0);
  fseeko64(reader.file, 0, SEEK_END);
  reader.fileLength = ftello64(reader.file);
  fseeko64(reader.file, 0, SEEK_SET);
  size_t got;
  while ((got = fread(reader.window, 1, sizeof reader.window, reader.file)) > 0) {
    reader.windowStart = reader.windowEnd;
    reader.windowEnd += static_cast<int64_t>(got);
  }
  fclose(reader.file);
  return reader.windowEnd;
}

// What the walk adds per frame in each kind's 3-minute file, measured first.
std::map<std::string, double> g_ownPerFrameAt3min;

void WalkBesideRead(benchmark::State& state, const std::string& kind, const Mp3File& file, int minutes) {
  if (file.path.empty()) {
    state.SkipWithError(("no file: " + file.error).c_str());
    return;
  }
  const char* path = file.path.c_str();
  const auto walk = [&] { return GetSeekOffset(path, INT32_MAX) == file.length; };
  const auto read = [&] { return mp3_bench::ReadThrough(path) == file.length; };
  const auto floor = [&] { return ReadAsTheWalkReads(path) == file.length; };
  PairedRuns walkVsRead, floorVsRead, walkVsFloor;
  for (auto _ : state) {
    if (!walkVsRead.Run(walk, read) || !floorVsRead.Run(floor, read) || !walkVsFloor.Run(walk, floor)) {
      state.SkipWithError("the walk or a read did not reach the end of the file");
      return;
    }
    state.SetIterationTime(walkVsRead.LastMeasuredSeconds());
  }
  walkVsRead.Report(state, "ratio", "walk", "read");
  floorVsRead.Report(state, "floor_ratio", "floor", "read");
  walkVsFloor.Report(state, "over_floor", "walk", "floor");
  const double frames = static_cast<double>(file.frames);
  const double ownPerFrame = walkVsFloor.MedianDifferenceSeconds() * 1e9 / frames;
  if (minutes == 3) g_ownPerFrameAt3min[kind] = ownPerFrame;
  state.counters["frames"] = frames;
  state.counters["walk_ns_per_frame"] = walkVsRead.MedianMeasuredSeconds() * 1e9 / frames;
  state.counters["read_ns_per_frame"] = walkVsRead.MedianBaselineSeconds() * 1e9 / frames;
  state.counters["own_ns_per_frame"] = ownPerFrame;
  if (g_ownPerFrameAt3min.count(kind) != 0)
    state.counters["own_vs_3min"] = ownPerFrame / g_ownPerFrameAt3min[kind];
  state.SetBytesProcessed(state.iterations() * file.length);
}

void ByteByByteBesideRead(benchmark::State& state, const Mp3File& file) {
  if (file.path.empty()) {
    state.SkipWithError(("no file: " + file.error).c_str());
    return;
  }
  const char* path = file.path.c_str();
  PairedRuns runs;
  for (auto _ : state) {
    if (!runs.Run([&] { return mp3_test::ReferenceSeekOffset(path, INT32_MAX) == file.length; },
                  [&] { return mp3_bench::ReadThrough(path) == file.length; })) {
      state.SkipWithError("the walk or the read did not reach the end of the file");
      return;
    }
    state.SetIterationTime(runs.LastMeasuredSeconds());
  }
  runs.Report(state, "ratio", "walk", "read");
}

void Register(const std::string& kind, int minutes, const Mp3File& (*file)()) {
  const int pairs = tunora_bench::Pairs(minutes >= 30 ? 41 : 101);
  benchmark::RegisterBenchmark(("BM_WalkBesideRead/" + kind + "/" + std::to_string(minutes) + "min").c_str(),
                               [=](benchmark::State& state) { WalkBesideRead(state, kind, file(), minutes); })
      ->UseManualTime()
      ->Iterations(pairs)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  using mp3_bench::LameFile;
  using mp3_bench::Prefix;
  using mp3_bench::SyntheticFile;
  Register("lame", 3, []() -> const Mp3File& { return LameFile(180); });
  if (!tunora_bench::Quick()) {
    Register("lame", 15, []() -> const Mp3File& { return Prefix(LameFile(3600), 900); });
    Register("lame", 30, []() -> const Mp3File& { return Prefix(LameFile(3600), 1800); });
    Register("lame", 60, []() -> const Mp3File& { return LameFile(3600); });
  }
  Register("synthetic", 3, []() -> const Mp3File& { return SyntheticFile(180); });
  if (!tunora_bench::Quick())
    Register("synthetic", 60, []() -> const Mp3File& { return SyntheticFile(3600); });
  const int longest = tunora_bench::Quick() ? 180 : 3600;
  benchmark::RegisterBenchmark(
      ("BM_ByteByByteWalkBesideRead/lame/" + std::to_string(longest / 60) + "min").c_str(),
      [=](benchmark::State& state) { ByteByByteBesideRead(state, LameFile(longest)); })
      ->UseManualTime()
      ->Iterations(tunora_bench::Pairs(11))
      ->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

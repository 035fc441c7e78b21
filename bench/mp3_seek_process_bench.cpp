// The host tool's seek to the end of a file, as a whole process, beside
// Debian's mp3val checking the same file (for comparison only: mp3val
// parses every frame as well), in alternating pairs, run by run:
//   ratio  `tunora seek FILE 2147483647` / `mp3val FILE`, the median with
//          its quartiles (the goal: 1.0 at most).
// Beside cat, the same seek shows what the walk adds to reading the file;
// on a file of one frame, what starting the tool costs. The file is the
// hour from lame (3 minutes under TUNORA_BENCH_QUICK=1).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "mp3_bench_files.h"
#include "paired_runs.h"
#include "programs.h"

namespace {

using mp3_bench::Mp3File;
using tunora_bench::PairedRuns;

const Mp3File& TheFile() { return mp3_bench::LameFile(tunora_bench::Quick() ? 180 : 3600); }

// A file of a single frame: the seek is all start-up.
const Mp3File& OneFrame() { return mp3_bench::Prefix(mp3_bench::LameFile(180), 1); }

void SeekBeside(benchmark::State& state, const Mp3File& file, const std::vector<std::string>& other,
                const std::string& otherName) {
  if (file.path.empty()) {
    state.SkipWithError(("no file: " + file.error).c_str());
    return;
  }
  std::vector<std::string> baseline = other;
  baseline.push_back(file.path);
  if (!tunora_test::RunQuietly(baseline)) {
    state.SkipWithError((other[0] + " does not run here").c_str());
    return;
  }
  const std::vector<std::string> seek = {TUNORA_TOOL, "seek", file.path, "2147483647"};
  PairedRuns runs;
  for (auto _ : state) {
    if (!runs.Run([&] { return tunora_test::RunQuietly(seek); },
                  [&] { return tunora_test::RunQuietly(baseline); })) {
      state.SkipWithError("a run failed");
      return;
    }
    state.SetIterationTime(runs.LastMeasuredSeconds());
  }
  runs.Report(state, "ratio", "seek", otherName);
}

void BM_ToolSeekBesideMp3val(benchmark::State& state) { SeekBeside(state, TheFile(), {"mp3val"}, "mp3val"); }
BENCHMARK(BM_ToolSeekBesideMp3val)
    ->UseManualTime()
    ->Iterations(tunora_bench::Pairs(41))
    ->Unit(benchmark::kMillisecond);

void BM_ToolSeekBesideCat(benchmark::State& state) { SeekBeside(state, TheFile(), {"cat"}, "cat"); }
BENCHMARK(BM_ToolSeekBesideCat)
    ->UseManualTime()
    ->Iterations(tunora_bench::Pairs(41))
    ->Unit(benchmark::kMillisecond);

void BM_ToolStartUpBesideMp3val(benchmark::State& state) {
  SeekBeside(state, OneFrame(), {"mp3val"}, "mp3val");
}
BENCHMARK(BM_ToolStartUpBesideMp3val)
    ->UseManualTime()
    ->Iterations(tunora_bench::Pairs(101))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

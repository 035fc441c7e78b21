// The music database's bulk lookup at 1,000, 10,000 and 50,000 ids. Each
// size reports its time per id and, as ratio_to_1k, that time divided by the
// time per id at 1,000 ids measured in the same run: a flat ratio (about 1)
// means the cost grows with the ids, not with ids times statements.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "platform/music_library.h"
#include "tunora_sim/admin.h"

namespace {

constexpr int kSongs = 50000;
double g_baselinePerId = 0;  // seconds per id at 1,000 ids
char g_root[] = "/tmp/tunora-bench.XXXXXX";

void RemoveRoot() {
  nftw(
      g_root, [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

void SeedOnce() {
  static bool seeded = false;
  if (seeded) return;
  if (mkdtemp(g_root) == nullptr) abort();
  atexit(RemoveRoot);
  const std::string root = g_root;
  tunora_sim::Initialize(root);
  std::vector<tunora_sim::SongSpec> songs(kSongs);
  for (int i = 0; i < kSongs; ++i) {
    songs[i].path = root + "/music/" + std::to_string(i + 1) + ".mp3";
    songs[i].title = "Song " + std::to_string(i + 1);
    songs[i].fileSize = 4000000;
  }
  tunora_sim::AddSongs(songs);
  // One untimed lookup, so the baseline does not pay for a cold cache.
  _PLAYLIST_REC* list = nullptr;
  VANOMusicListGetByID("actual_shared", 0, &list, "1, 2, 3");
  VANOPlaylistRecFree(list);
  seeded = true;
}

// Ids 1..count, spread over the library, in the client's ", " form.
std::string IdList(int count) {
  std::string ids;
  int step = kSongs / count;
  for (int i = 0; i < count; ++i) ids += (i ? ", " : "") + std::to_string(1 + i * step);
  return ids;
}

void BM_MusicListGetByID(benchmark::State& state) {
  SeedOnce();
  const int count = static_cast<int>(state.range(0));
  const std::string ids = IdList(count);
  double total = 0;
  for (auto _ : state) {
    _PLAYLIST_REC* list = nullptr;
    auto start = std::chrono::steady_clock::now();
    int result = VANOMusicListGetByID("actual_shared", 0, &list, ids.c_str());
    VANOPlaylistRecFree(list);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != 0) state.SkipWithError("lookup failed");
    state.SetIterationTime(seconds);
    total += seconds;
    tunora_sim::TakeCalls();  // the journal is for tests; keep it from growing here
  }
  double perId = total / static_cast<double>(state.iterations()) / count;
  if (count == 1000) g_baselinePerId = perId;
  state.counters["us_per_id"] = perId * 1e6;
  if (g_baselinePerId > 0) state.counters["ratio_to_1k"] = perId / g_baselinePerId;
}

// The 1,000-id baseline is registered first, so it runs first.
BENCHMARK(BM_MusicListGetByID)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// GetMediaListFromMixedIDList on play queues of 1,000 to 50,000 ids, beside
// the straightforward reading that resolves each song id by walking the
// music library's answer (GetMediaByID per token), measured in the same run.
//
// The figure that matters is the time per id: it must stay flat as the
// queue grows (at 50,000 ids within 1.2 times the figure at 1,000), where
// the walk grows with the queue. TUNORA_BENCH_QUICK=1 runs small queues only.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "media/playlist_media_info.h"
#include "media/playlist_records.h"
#include "media/radio_media_info.h"
#include "platform/music_library.h"
#include "platform/system_sdk.h"
#include "tunora_iphone.h"
#include "tunora_sim/admin.h"

namespace {

bool Quick() { return getenv("TUNORA_BENCH_QUICK") != nullptr; }

// The sizes must stay in ascending order, because LargestQueue takes the last one and the seeding
// is scaled from it.
std::vector<int> QueueSizes() {
  if (Quick()) return {250, 1000, 2500};
  return {1000, 10000, 50000};
}

int LargestQueue() { return QueueSizes().back(); }

// ---- the straightforward reading, kept as the baseline ----------------------

int WalkingLocalIdList(const char* library, const char* userName, const char* idList, _PLAYLIST_REC** out) {
  uid_t userId = GetUserIdFromName(userName);
  // One library call answers for the whole id list. If it fails, out is left untouched and the
  // caller's list stays null.
  _PLAYLIST_REC* lookup = nullptr;
  if (VANOMusicListGetByID(library, userId, &lookup, idList) != 0) return 0;
  // strtok_r writes terminators into the text it splits, so it works on a copy and the caller's
  // idList stays whole.
  std::string copy = idList;
  tunora::RecordChain chain(out);
  char* cursor = nullptr;
  for (char* token = strtok_r(&copy[0], " ,", &cursor); token != nullptr;
       token = strtok_r(nullptr, " ,", &cursor)) {
    _PLAYLIST_REC* record = tunora::NewRecord();
    chain.Append(record);
    // This search is made once per token through a list that itself grows with the queue, so the
    // total work grows with the square of the queue length. One record is appended per token
    // whatever the search finds, which keeps this list in step with the ids that were passed in.
    GetMediaByID(lookup, record, static_cast<unsigned long>(strtoll(token, nullptr, 10)));
    snprintf(record->szCoverUrl, 255, "3rdparty/Tunora/webUI/getcover.cgi/ebdart/%lu.jpg",
             static_cast<unsigned long>(record->ulID));
  }
  VANOPlaylistRecFree(lookup);
  return 1;
}

// Resolves the queue in two passes. The first sorts song ids into a shared and a personal list and
// resolves each list with one call. The second goes through the queue again in its own order and
// takes the next record from the matching list, so the two passes must agree on which ids count as
// songs.
int WalkingMixedIdList(const char* userName, const char* idList, _PLAYLIST_REC** out) {
  std::vector<std::string> ids;
  // The separator is chosen by looking for "_VANOSPTR_" anywhere in the text. The playlist ids
  // built by Queue contain "_VANOPLSSPTR_", which does not match, so those queues are split at ",
  // ".
  VANOUtils::StringExplode(ids, idList, strstr(idList, "_VANOSPTR_") ? "_VANOSPTR_" : ", ");
  std::string shared, personal;
  for (const std::string& id : ids) {
    if (IsPersonalLibraryID(id.c_str())) {
      // "PersonalLibrary_" is 16 characters long, so "PersonalLibrary_7" leaves "7".
      if (strtoll(id.c_str() + 16, nullptr, 10) > 0) personal += id.substr(16) + ", ";
    } else if (strtoll(id.c_str(), nullptr, 10) > 0) {
      // Radio and playlist ids begin with letters, so strtoll gives 0 and they stay out of the
      // song list.
      shared += id + ", ";
    }
  }
  _PLAYLIST_REC* sharedSongs = nullptr;
  _PLAYLIST_REC* personalSongs = nullptr;
  // Each id was added with a trailing ", ", so "1, 2, " is cut to "1, 2". The test for an empty
  // string also keeps size() - 2 from wrapping around.
  if (!shared.empty())
    WalkingLocalIdList("actual_shared", userName, shared.substr(0, shared.size() - 2).c_str(), &sharedSongs);
  if (!personal.empty())
    WalkingLocalIdList("actual_personal", userName, personal.substr(0, personal.size() - 2).c_str(),
                       &personalSongs);
  tunora::RecordChain chain(out);
  const _PLAYLIST_REC* sharedCursor = sharedSongs;
  const _PLAYLIST_REC* personalCursor = personalSongs;
  for (const std::string& id : ids) {
    _PLAYLIST_REC* record = tunora::NewRecord();
    bool isPersonal = IsPersonalLibraryID(id.c_str());
    long long number = strtoll(isPersonal ? id.c_str() + 16 : id.c_str(), nullptr, 10);
    bool keep = true;
    if (isPersonal) {
      // The test on number repeats the one in the first pass. A cursor moves once for each id that
      // was sent to its library; one step too many or too few would give every later song the
      // wrong record.
      if (number > 0 && personalCursor != nullptr) {
        tunora::CopyRecordBody(record, personalCursor);
        personalCursor = personalCursor->pNext;
      }
    } else if (number > 0 && sharedCursor != nullptr) {
      tunora::CopyRecordBody(record, sharedCursor);
      sharedCursor = sharedCursor->pNext;
    } else if (id.compare(0, 9, "inetradio") == 0) {
      keep = GetRadioMediaInfo(id.c_str(), record);
    } else if (id.compare(0, 5, "PLSID") == 0) {
      keep = GetPlaylistMediaInfo(userName, id.c_str(), record);
    } else {
      keep = false;
    }
    if (keep) {
      chain.Append(record);
    } else {
      // A dropped record never joined the chain, so nothing else would release it.
      free(record);
    }
  }
  tunora::FreeRecordList(sharedSongs);
  tunora::FreeRecordList(personalSongs);
  return 1;
}

// ---- the seeded stand-in ------------------------------------------------------------

struct Appliance {
  std::string root;
  int playlistNumber = 0;
  std::map<int, std::string> queues;  // by size
};

// Stays null when no benchmark asked for a queue, for example when a filter matches none; main
// then has no folder to remove.
Appliance* seeded = nullptr;

Appliance& Seeded() {
  static Appliance appliance = [] {
    Appliance made;
    // A memory-backed folder is preferred where it is writable, to keep disk speed out of the
    // figures.
    const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(shm) + "/tunora-bench.XXXXXX";
    made.root = mkdtemp(&pattern[0]);
    tunora_sim::Initialize(made.root);
    tunora_sim::UserSpec user;
    user.name = "bench";
    user.password = "bench";
    user.personalLibrary = true;
    tunora_sim::AddUser(user);
    // Half the largest queue is enough for each library, since songs alternate between the two. At
    // 50,000 ids, 48,000 are songs and the highest number used is 24,000, against 25,000 seeded.
    int songs = LargestQueue() / 2;
    for (int i = 1; i <= songs; ++i) {
      tunora_sim::SongSpec song;
      song.id = static_cast<uint32_t>(i);
      song.title = "Song " + std::to_string(i);
      song.path = "/music/shared/" + std::to_string(i) + ".mp3";
      tunora_sim::AddSong(song);
      // The same spec is added again under an owner, so shared and personal songs share the
      // numbers 1 to songs, and only the id's prefix tells them apart.
      song.owner = "bench";
      song.title = "Personal song " + std::to_string(i);
      song.path = "/music/bench/" + std::to_string(i) + ".mp3";
      tunora_sim::AddSong(song);
    }
    // Twenty stations, and twenty playlist entries below, cover the i % 20 that Queue writes into
    // its ids.
    for (int i = 0; i < 20; ++i)
      tunora_sim::AddStation("favorite",
                             R"({"url": "http://radio/)" + std::to_string(i) + R"(", "name": "Radio"})");
    tunora_sim::PlaylistSpec playlist;
    playlist.kind = "shared";
    playlist.name = "Party";
    for (int i = 0; i < 20; ++i) playlist.entries.push_back("/music/party/" + std::to_string(i) + ".mp3");
    made.playlistNumber = tunora_sim::AddPlaylist(playlist);
    tunora_sim::TakeCalls();
    return made;
  }();
  seeded = &appliance;
  return appliance;
}

// A queue of size ids: each song once, shared and personal in turn, with
// one radio station and one playlist entry in every fifty ids.
const std::string& Queue(int size) {
  Appliance& appliance = Seeded();
  // The text is built once per size and kept. A std::map does not move its elements, so the
  // returned reference stays good when other sizes are added.
  std::string& queue = appliance.queues[size];
  if (!queue.empty()) return queue;
  int song = 0;
  for (int i = 0; i < size; ++i) {
    if (i > 0) queue += ", ";
    if (i % 50 == 24) {
      queue += "inetradio_favorite " + std::to_string(i % 20);
    } else if (i % 50 == 49) {
      queue += "PLSID_VANOPLSSPTR_" + std::to_string(appliance.playlistNumber) +
               "_VANOPLSSPTR_0_VANOPLSSPTR_no_VANOPLSSPTR_0_VANOPLSSPTR_0_VANOPLSSPTR_" +
               std::to_string(i % 20);
    } else {
      ++song;
      // Songs 1, 2, 3 and 4 become "1", "PersonalLibrary_1", "2" and "PersonalLibrary_2".
      queue += (song % 2 == 0 ? "PersonalLibrary_" : "") + std::to_string((song + 1) / 2);
    }
  }
  return queue;
}

using Resolver = int (*)(const char*, const char*, _PLAYLIST_REC**);

void RunQueue(benchmark::State& state, Resolver resolve) {
  int size = static_cast<int>(state.range(0));
  // Fetched before the loop, so that seeding the appliance and building the text are not timed.
  const std::string& queue = Queue(size);
  size_t records = 0;
  for (auto _ : state) {
    _PLAYLIST_REC* list = nullptr;
    if (resolve("bench", queue.c_str(), &list) != 1) state.SkipWithError("the queue did not resolve");
    // Counting and freeing the records is the same chore for both resolvers, so it is kept out of
    // the measured time.
    state.PauseTiming();
    records = 0;
    for (const _PLAYLIST_REC* r = list; r != nullptr; r = r->pNext) ++records;
    tunora::FreeRecordList(list);
    tunora_sim::TakeCalls();  // the stand-in's journal holds every call's text
    state.ResumeTiming();
  }
  // Each id in the queue must yield exactly one record; otherwise a resolver could look fast by
  // dropping ids.
  if (records != static_cast<size_t>(size)) state.SkipWithError("wrong number of records");
  // The rate is ids per second over all iterations, and kInvert turns it into seconds per id:
  // 1,000 ids in 2 ms give 0.000002.
  state.counters["per_id"] =
      benchmark::Counter(size, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Indexed(benchmark::State& state) { RunQueue(state, GetMediaListFromMixedIDList); }
void Walking(benchmark::State& state) { RunQueue(state, WalkingMixedIdList); }

// Collects the time per id of every run and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Aggregates such as means over repetitions are left out, so they cannot overwrite the
      // figure of a real run.
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      auto counter = run.counters.find("per_id");
      if (counter == run.counters.end()) continue;
      std::string name = run.benchmark_name();
      std::string family = name.substr(0, name.find('/'));
      // A name such as "Indexed/1000/real_time" splits at its first slash, and atoi stops at the
      // second.
      int size = atoi(name.substr(name.find('/') + 1).c_str());
      perId_[family][size] = counter->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    // A family that did not run gets an empty table here, so the lookups below simply find
    // nothing.
    const std::map<int, double>& indexed = perId_["Indexed"];
    const std::map<int, double>& walking = perId_["Walking"];
    // Growth needs two sizes. With fewer, the comparison with the walk is not printed either.
    if (indexed.size() < 2) return;
    int smallest = indexed.begin()->first;
    int largest = indexed.rbegin()->first;
    // The map is sorted by size, so this is the largest queue's time over the smallest's: 0.55 us
    // against 0.50 us gives 1.10.
    double growth = indexed.rbegin()->second / indexed.begin()->second;
    printf("\nper id, indexed: %d ids %.2f us, %d ids %.2f us: ratio %.2f (target at most 1.20)\n", largest,
           indexed.rbegin()->second * 1e6, smallest, indexed.begin()->second * 1e6, growth);
    for (const auto& [size, seconds] : indexed) {
      auto walked = walking.find(size);
      if (walked == walking.end()) continue;
      printf("at %6d ids: walk %.2f us per id, indexed %.2f us per id: the walk takes %.1fx as long\n", size,
             walked->second * 1e6, seconds * 1e6, walked->second / seconds);
    }
  }

 private:
  // Seconds per id, by family and then by queue size.
  std::map<std::string, std::map<int, double>> perId_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int size : QueueSizes()) {
    // The family names registered here are the keys that RatioReporter::Finalize looks up, so they
    // must change together.
    benchmark::RegisterBenchmark("Indexed", Indexed)->Arg(size)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Walking", Walking)->Arg(size)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (seeded != nullptr) std::filesystem::remove_all(seeded->root);
  return 0;
}

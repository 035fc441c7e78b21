// A song store in memory, for the scan's tests: what a scan put, kept and
// swept, and each song's id.
#ifndef TUNORA_TESTS_SCANNER_MEMORY_STORE_H
#define TUNORA_TESTS_SCANNER_MEMORY_STORE_H

#include <map>
#include <set>
#include <string>

#include "scanner/song_store.h"

namespace tunora_test {

class MemoryStore : public tunora_scanner::SongStore {
 public:
  struct Entry {
    uint32_t id;
    tunora_scanner::ScannedSong song;
  };

  void Begin() override {
    seen_.clear();
    puts = 0;
  }
  std::optional<Known> Find(const std::string& path) override {
    auto found = songs.find(path);
    if (found == songs.end()) return std::nullopt;
    return Known{found->second.id, found->second.song.stamp()};
  }
  void Put(const tunora_scanner::ScannedSong& song) override {
    ++puts;
    auto found = songs.find(song.relativePath);
    uint32_t id = found == songs.end() ? ++lastId_ : found->second.id;
    songs[song.relativePath] = Entry{id, song};
    seen_.insert(id);
  }
  void Keep(const std::string& path) override { seen_.insert(songs.at(path).id); }
  void Flush() override { ++flushes; }
  uint32_t Sweep() override {
    uint32_t removed = 0;
    for (auto it = songs.begin(); it != songs.end();) {
      if (seen_.count(it->second.id) != 0) {
        ++it;
      } else {
        it = songs.erase(it);
        ++removed;
      }
    }
    return removed;
  }
  uint32_t Count() override { return static_cast<uint32_t>(songs.size()); }

  const tunora_scanner::ScannedSong& At(const std::string& path) const { return songs.at(path).song; }

  std::map<std::string, Entry> songs;
  uint32_t puts = 0, flushes = 0;

 private:
  std::set<uint32_t> seen_;
  uint32_t lastId_ = 0;
};

}  // namespace tunora_test

#endif

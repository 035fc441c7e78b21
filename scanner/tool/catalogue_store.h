// The song store of the stand-in appliance's music database: the shared
// library's scanned songs, through the catalogue's admin calls.
#ifndef TUNORA_SCANNER_TOOL_CATALOGUE_STORE_H
#define TUNORA_SCANNER_TOOL_CATALOGUE_STORE_H

#include <tunora_sim/admin.h>

#include <string>
#include <string_view>
#include <vector>

#include "scanner/song_store.h"

namespace tunora_scanner {

class CatalogueStore : public SongStore {
 public:
  // musicFolder: the music folder's absolute path, which the database's
  // file paths begin with.
  explicit CatalogueStore(std::string musicFolder);

  void Begin() override;
  std::optional<Known> Find(const std::string& path) override;
  void Put(const ScannedSong& song) override;
  void Keep(const std::string& path) override;
  void Flush() override;
  uint32_t Sweep() override;
  uint32_t Count() override;

 private:
  // What the database held of a file when the session began; its path is
  // paths_.substr(at, length). Some 30 bytes and the path a file: the one
  // list the scan keeps besides a batch.
  struct KnownFile {
    uint32_t at, length, id;
    bool seen;
    int64_t size, mtimeNs;
  };

  std::string_view PathOf(const KnownFile& file) const {
    return std::string_view(paths_).substr(file.at, file.length);
  }
  // Where path stands among known_, or known_.size().
  size_t Slot(std::string_view path) const;
  void Seen(size_t slot);

  std::string musicFolder_;
  std::string paths_;
  std::vector<KnownFile> known_;  // by path
  uint32_t seenCount_ = 0, newCount_ = 0;
  std::vector<tunora_sim::SongSpec> batch_;
};

}  // namespace tunora_scanner

#endif

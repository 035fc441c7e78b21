// The song store of the stand-in appliance's music database: the shared
// library's scanned songs, through the catalogue's admin calls.
#ifndef TUNORA_SCANNER_TOOL_CATALOGUE_STORE_H
#define TUNORA_SCANNER_TOOL_CATALOGUE_STORE_H

#include <tunora_sim/admin.h>

#include <string>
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
  // Where path stands among known_, or known_.size().
  size_t Slot(const std::string& path) const;
  void Seen(size_t slot);

  std::string musicFolder_;
  // What the database held when the session began, by path; the one list
  // the scan keeps in memory besides a batch.
  std::vector<tunora_sim::ScannedFile> known_;
  std::vector<bool> seen_;
  uint32_t seenCount_ = 0, newCount_ = 0;
  std::vector<tunora_sim::SongSpec> batch_;
};

}  // namespace tunora_scanner

#endif

#include "scanner/tool/catalogue_store.h"

#include <algorithm>

namespace tunora_scanner {
namespace {

// Paths removed in one call: a bound on one transaction's size.
constexpr size_t kRemoveChunk = 500;

}  // namespace

CatalogueStore::CatalogueStore(std::string musicFolder) : musicFolder_(std::move(musicFolder)) {}

void CatalogueStore::Begin() {
  paths_.clear();
  known_.clear();
  tunora_sim::ForEachScannedFile("", [this](const tunora_sim::ScannedFile& file) {
    known_.push_back({static_cast<uint32_t>(paths_.size()), static_cast<uint32_t>(file.relativePath.size()),
                      file.id, false, file.fileSize, file.mtimeNs});
    paths_ += file.relativePath;
  });
  // The database lists them by path already; a sort is cheap insurance.
  auto byPath = [this](const KnownFile& a, const KnownFile& b) { return PathOf(a) < PathOf(b); };
  if (!std::is_sorted(known_.begin(), known_.end(), byPath)) std::sort(known_.begin(), known_.end(), byPath);
  seenCount_ = newCount_ = 0;
  batch_.clear();
}

size_t CatalogueStore::Slot(std::string_view path) const {
  auto found = std::lower_bound(
      known_.begin(), known_.end(), path,
      [this](const KnownFile& file, std::string_view wanted) { return PathOf(file) < wanted; });
  if (found == known_.end() || PathOf(*found) != path) return known_.size();
  return static_cast<size_t>(found - known_.begin());
}

void CatalogueStore::Seen(size_t slot) {
  if (slot >= known_.size() || known_[slot].seen) return;
  known_[slot].seen = true;
  ++seenCount_;
}

std::optional<SongStore::Known> CatalogueStore::Find(const std::string& path) {
  size_t slot = Slot(path);
  if (slot == known_.size()) return std::nullopt;
  // The database keeps no inode: size and time decide.
  return Known{known_[slot].id, FileStamp{known_[slot].size, known_[slot].mtimeNs, 0}};
}

void CatalogueStore::Put(const ScannedSong& song) {
  tunora_sim::SongSpec spec;
  static_cast<tunora_host::SongDetails&>(spec) = song;
  spec.owner = "";
  spec.path = musicFolder_ + "/" + song.relativePath;
  if (!song.folderPicture.empty()) spec.folderPicture = musicFolder_ + "/" + song.folderPicture;
  size_t slot = Slot(song.relativePath);
  if (slot == known_.size()) {
    ++newCount_;
  } else {
    Seen(slot);
  }
  batch_.push_back(std::move(spec));
}

void CatalogueStore::Keep(const std::string& path) { Seen(Slot(path)); }

void CatalogueStore::Flush() {
  if (batch_.empty()) return;
  tunora_sim::UpsertScannedSongs(batch_);
  batch_.clear();
}

uint32_t CatalogueStore::Sweep() {
  Flush();
  uint32_t removed = 0;
  std::vector<std::string> gone;
  for (size_t slot = 0; slot <= known_.size(); ++slot) {
    if (slot < known_.size() && !known_[slot].seen) gone.emplace_back(PathOf(known_[slot]));
    if (gone.size() == kRemoveChunk || (slot == known_.size() && !gone.empty())) {
      removed += tunora_sim::RemoveScannedSongs("", gone);
      gone.clear();
    }
  }
  return removed;
}

uint32_t CatalogueStore::Count() { return seenCount_ + newCount_; }

}  // namespace tunora_scanner

#include "scanner/tool/catalogue_store.h"

#include <algorithm>

namespace tunora_scanner {
namespace {

// Paths removed in one call: a bound on one statement's size.
constexpr size_t kRemoveChunk = 500;

bool ByPath(const tunora_sim::ScannedFile& a, const tunora_sim::ScannedFile& b) {
  return a.relativePath < b.relativePath;
}

}  // namespace

CatalogueStore::CatalogueStore(std::string musicFolder) : musicFolder_(std::move(musicFolder)) {}

void CatalogueStore::Begin() {
  known_ = tunora_sim::ListScannedFiles("");
  std::sort(known_.begin(), known_.end(), ByPath);
  seen_.assign(known_.size(), false);
  seenCount_ = newCount_ = 0;
  batch_.clear();
}

size_t CatalogueStore::Slot(const std::string& path) const {
  tunora_sim::ScannedFile wanted;
  wanted.relativePath = path;
  auto found = std::lower_bound(known_.begin(), known_.end(), wanted, ByPath);
  if (found == known_.end() || found->relativePath != path) return known_.size();
  return static_cast<size_t>(found - known_.begin());
}

void CatalogueStore::Seen(size_t slot) {
  if (slot >= known_.size() || seen_[slot]) return;
  seen_[slot] = true;
  ++seenCount_;
}

std::optional<SongStore::Known> CatalogueStore::Find(const std::string& path) {
  size_t slot = Slot(path);
  if (slot == known_.size()) return std::nullopt;
  // The database keeps no inode: size and time decide.
  return Known{known_[slot].id, FileStamp{known_[slot].fileSize, known_[slot].mtimeNs, 0}};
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
    if (slot < known_.size() && !seen_[slot]) gone.push_back(known_[slot].relativePath);
    if (gone.size() == kRemoveChunk || (slot == known_.size() && !gone.empty())) {
      removed += tunora_sim::RemoveScannedSongs("", gone);
      gone.clear();
    }
  }
  return removed;
}

uint32_t CatalogueStore::Count() { return seenCount_ + newCount_; }

}  // namespace tunora_scanner

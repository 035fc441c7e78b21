#include "media/song_index.h"

#include <stdlib.h>

namespace tunora {
namespace {

// Slots for count records at a load of at most one half; 0 when the count
// is too large to hold.
size_t SlotCountFor(size_t count) {
  size_t slots = 16;
  while (slots / 2 < count) {
    if (slots > SIZE_MAX / 2 / sizeof(void*)) return 0;
    slots *= 2;
  }
  return slots;
}

}  // namespace

SongIndex::SongIndex(const _PLAYLIST_REC* list) {
  size_t count = 0;
  for (const _PLAYLIST_REC* record = list; record != nullptr; record = record->pNext) ++count;
  size_t slotCount = SlotCountFor(count);
  if (slotCount == 0) return;
  slots_ = static_cast<const _PLAYLIST_REC**>(calloc(slotCount, sizeof *slots_));
  if (slots_ == nullptr) return;
  mask_ = slotCount - 1;
  for (const _PLAYLIST_REC* record = list; record != nullptr; record = record->pNext) {
    size_t slot = SlotOf(record->ulID);
    while (slots_[slot] != nullptr && slots_[slot]->ulID != record->ulID) slot = (slot + 1) & mask_;
    if (slots_[slot] == nullptr) slots_[slot] = record;  // a later duplicate keeps the first
  }
}

SongIndex::~SongIndex() { free(slots_); }

const _PLAYLIST_REC* SongIndex::Find(uint32_t id) const {
  for (size_t slot = SlotOf(id); slots_[slot] != nullptr; slot = (slot + 1) & mask_)
    if (slots_[slot]->ulID == id) return slots_[slot];
  return nullptr;
}

size_t SongIndex::SlotOf(uint32_t id) const {
  // Fibonacci hashing spreads consecutive database ids over the table.
  return static_cast<size_t>((id * UINT64_C(0x9E3779B97F4A7C15)) >> 32) & mask_;
}

}  // namespace tunora

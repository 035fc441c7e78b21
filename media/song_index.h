// A one-pass index over a record list, by song id.
#ifndef TUNORA_MEDIA_SONG_INDEX_H
#define TUNORA_MEDIA_SONG_INDEX_H

#include <stddef.h>
#include <stdint.h>

#include "platform/playlist_rec.h"

namespace tunora {

// Finds the first record of a list with a given id in constant expected
// time, so that resolving n ids against n records costs O(n), not O(n^2).
// When several records share an id, the one nearest the head wins, as a walk
// from the head would find it. Built with calloc; when that fails the index
// stays unusable (usable() false) and callers walk the list instead.
class SongIndex {
 public:
  explicit SongIndex(const _PLAYLIST_REC* list);
  ~SongIndex();
  SongIndex(const SongIndex&) = delete;
  SongIndex& operator=(const SongIndex&) = delete;

  bool usable() const { return slots_ != nullptr; }

  // The first record with id, or null when the list holds none.
  const _PLAYLIST_REC* Find(uint32_t id) const;

 private:
  size_t SlotOf(uint32_t id) const;

  const _PLAYLIST_REC** slots_ = nullptr;  // open addressing, null = free
  size_t mask_ = 0;                        // slot count - 1, a power of two
};

}  // namespace tunora

#endif

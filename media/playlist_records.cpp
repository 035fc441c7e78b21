/*
 * Zeroed heap records linked through pNext: filled by body copy, chained at the tail and freed one
 * by one.
 */
#include "media/playlist_records.h"

#include <stdlib.h>
#include <string.h>

namespace tunora {

_PLAYLIST_REC* NewRecord() { return static_cast<_PLAYLIST_REC*>(calloc(1, sizeof(_PLAYLIST_REC))); }

void CopyRecordBody(_PLAYLIST_REC* to, const _PLAYLIST_REC* from) {
  memcpy(to, from, PLAYLIST_REC_BODY_SIZE);
}

void FreeRecordList(_PLAYLIST_REC* list) {
  while (list != nullptr) {
    // The link must be read before free releases the block that holds it.
    _PLAYLIST_REC* next = list->pNext;
    free(list);
    list = next;
  }
}

void RecordChain::Append(_PLAYLIST_REC* record) {
  if (last_ == nullptr) {
    *head_ = record;
  } else {
    last_->pNext = record;
  }
  last_ = record;
}

}  // namespace tunora

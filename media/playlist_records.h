// Creating, copying, chaining and releasing playlist records.
//
// Every record this library creates is one zero-filled heap block; a copy
// moves the body only, so a record can be linked first and filled later.
#ifndef TUNORA_MEDIA_PLAYLIST_RECORDS_H
#define TUNORA_MEDIA_PLAYLIST_RECORDS_H

#include "platform/playlist_rec.h"

namespace tunora {

// A blank record (ulID 0, every text empty, pNext null), or null when
// memory runs out.
_PLAYLIST_REC* NewRecord();

// Copies the body of from into to; to keeps its own pNext.
void CopyRecordBody(_PLAYLIST_REC* to, const _PLAYLIST_REC* from);

// Releases a list of records this library created, one block per record.
void FreeRecordList(_PLAYLIST_REC* list);

// Appends records to a caller's list: the first record appended is stored at
// the list's head location, every later one becomes pNext of the one before.
// The head location is written only when a record is appended.
class RecordChain {
 public:
  explicit RecordChain(_PLAYLIST_REC** head) : head_(head) {}
  void Append(_PLAYLIST_REC* record);

 private:
  _PLAYLIST_REC** head_;
  _PLAYLIST_REC* last_ = nullptr;
};

}  // namespace tunora

#endif

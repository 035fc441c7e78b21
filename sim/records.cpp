/*
 * Fills playlist records from song rows and frees lists of them. The column numbers used here
 * depend on the order of kSongColumns, so the two must change together.
 */
#include "records.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

namespace tunora_sim::detail {

void FreeRecords(_PLAYLIST_REC* list) {
  while (list != nullptr) {
    // The link must be read before free, as the record is gone afterwards.
    _PLAYLIST_REC* next = list->pNext;
    free(list);
    list = next;
  }
}

void FillSongRecord(const Statement& row, _PLAYLIST_REC* record) {
  record->ulID = static_cast<uint32_t>(row.Int(0));
  SetField(record->szPath, row.Text(1));
  SetField(record->szTitle, row.Text(2));
  SetField(record->szType, "music");
  SetField(record->szArtist, row.Text(3));
  SetField(record->szAlbum, row.Text(4));
  SetField(record->szGenre, row.Text(5));
  record->ulDuration = static_cast<uint32_t>(row.Int(6));
  record->ulTrack = static_cast<uint32_t>(row.Int(7));
  record->ulYear = static_cast<uint32_t>(row.Int(8));
  record->ulBitrate = static_cast<uint32_t>(row.Int(9));
  record->ulSampleRate = static_cast<uint32_t>(row.Int(10));
  record->llFileSize = row.Int(11);
  struct stat status;
  char text[32];
  // When the file cannot be examined, both time fields keep what they held, which is empty text in
  // a record fresh from NewRecord.
  if (stat(record->szPath, &status) == 0) {
    if (ctime_r(&status.st_ctime, text) != nullptr) SetField(record->szCTime, text);
    if (ctime_r(&status.st_mtime, text) != nullptr) SetField(record->szMTime, text);
  }
}

}  // namespace tunora_sim::detail

// Songs of one library, from a text of ids to a record list in id order.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/log.h"
#include "media/owned_memory.h"
#include "media/playlist_records.h"
#include "media/song_index.h"
#include "platform/music_library.h"
#include "platform/system_sdk.h"
#include "tunora_iphone.h"

namespace {

constexpr char kIdDelimiters[] = " ,";
constexpr size_t kCoverUrlBound = 255;

// Fills record with the lookup-list record of the song the token names,
// exactly as GetMediaByID on the lookup list would (same record, same
// "Bad parameters" line for 0 or a missing lookup list), but through the
// index. Numbers beyond 32 bits name no song.
void FillSong(_PLAYLIST_REC* lookup, const tunora::SongIndex& index, _PLAYLIST_REC* record,
              long long number) {
  if (lookup == nullptr || number == 0) {
    GetMediaByID(lookup, record, 0);  // writes the bad-parameters line
    return;
  }
  if (number < 0 || number > static_cast<long long>(UINT32_MAX)) return;
  uint32_t id = static_cast<uint32_t>(number);
  if (!index.usable()) {
    GetMediaByID(lookup, record, id);
    return;
  }
  const _PLAYLIST_REC* song = index.Find(id);
  if (song != nullptr) tunora::CopyRecordBody(record, song);
}

void WriteCoverUrl(_PLAYLIST_REC* record) {
  snprintf(record->szCoverUrl, kCoverUrlBound, "3rdparty/Tunora/webUI/getcover.cgi/ebdart/%lu.jpg",
           static_cast<unsigned long>(record->ulID));
}

}  // namespace

int GetMediaListFromLocalIDList(const char* library, const char* userName, const char* idList,
                                _PLAYLIST_REC** outList) {
  uid_t userId = GetUserIdFromName(userName);
  if (outList == nullptr || idList == nullptr) {
    TN_LOGE_COLON("Bad parameter.");
    return 0;
  }
  tunora::TextCopy tokens(strdup(idList));
  if (!tokens) return 0;

  _PLAYLIST_REC* answer = nullptr;
  int status = VANOMusicListGetByID(library, userId, &answer, idList);
  tunora::MusicLibraryList lookup(answer);
  if (status != 0) {
    TN_LOGE_COLON("Failed to get music list from database.");
    return 0;
  }

  tunora::SongIndex index(lookup.get());
  tunora::RecordChain output(outList);
  char* cursor = nullptr;
  for (char* token = strtok_r(tokens.get(), kIdDelimiters, &cursor); token != nullptr;
       token = strtok_r(nullptr, kIdDelimiters, &cursor)) {
    _PLAYLIST_REC* record = tunora::NewRecord();
    if (record == nullptr) {
      TN_LOGE_COLON("Failed to calloc.");
      return 0;  // the records made so far are the caller's
    }
    output.Append(record);
    FillSong(lookup.get(), index, record, strtoll(token, nullptr, 10));
    WriteCoverUrl(record);
  }
  return 1;
}

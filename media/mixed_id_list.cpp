// The client's play queue: a mixed list of media ids to one record list.
//
// Songs are resolved in bulk, one database query per library: a first pass
// gathers the song numbers of each library, a second pass walks the ids in
// order and takes the song records back by position, resolving radio
// stations and playlist entries one at a time.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "common/log.h"
#include "media/owned_memory.h"
#include "media/playlist_media_info.h"
#include "media/playlist_records.h"
#include "media/radio_media_info.h"
#include "platform/system_sdk.h"
#include "tunora_iphone.h"

namespace {

constexpr char kLongSeparator[] = SZ_ID_LIST_SEPARATOR;
constexpr char kShortSeparator[] = SZ_ID_LIST_SHORT_SEPARATOR;
// How the gathered song numbers are joined for the library resolver.
constexpr char kGatherSeparator[] = ", ";

// One id as both passes read it.
struct IdReading {
  bool personal;
  const char* numberText;  // behind the prefix for a personal id
  long long number;
};

IdReading Read(const std::string& id) {
  IdReading reading;
  reading.personal = IsPersonalLibraryID(id.c_str()) == 1;
  reading.numberText = reading.personal ? RemovePersonalLibraryPrefix(id.c_str()) : id.c_str();
  reading.number = strtoll(reading.numberText, nullptr, 10);
  return reading;
}

// Appends the number, not the id's whole text: an id such as "12,7" or
// "12 x" must give the library resolver exactly one id, or every later song
// of the list would take its neighbour's record.
void Gather(std::string& text, long long number) {
  char digits[24];
  snprintf(digits, sizeof digits, "%lld", number);
  text += digits;
  text += kGatherSeparator;
}

// The song records of one library, taken from the front in gathering order.
// Each record is released once its body has been copied, so the songs are
// never held twice over.
class SongQueue {
 public:
  bool Empty() const { return !songs_; }
  void Reset(_PLAYLIST_REC* songs) { songs_.reset(songs); }
  void MoveNextInto(_PLAYLIST_REC* record) {
    _PLAYLIST_REC* song = songs_.release();
    songs_.reset(song->pNext);
    tunora::CopyRecordBody(record, song);
    free(song);
  }

 private:
  tunora::OwnRecordList songs_;
};

bool ResolveSongs(const char* library, const char* userName, std::string& text, SongQueue& queue) {
  if (text.empty()) return true;
  text.resize(text.size() - (sizeof kGatherSeparator - 1));
  _PLAYLIST_REC* songs = nullptr;
  int result = GetMediaListFromLocalIDList(library, userName, text.c_str(), &songs);
  queue.Reset(songs);  // also the partial list of a failed call
  return result == 1;
}

// Fills record for an id that is no song; false when it has none.
bool ResolveOther(const char* userName, const char* id, _PLAYLIST_REC* record) {
  bool resolved;
  if (strncmp(id, "inetradio", 9) == 0) {
    resolved = GetRadioMediaInfo(id, record);
  } else if (strncmp(id, "PLSID", 5) == 0) {
    resolved = GetPlaylistMediaInfo(userName, id, record);
  } else {
    TN_LOGE_COLON("unknown ID = %s", id);
    return false;
  }
  if (!resolved) TN_LOGE_COLON("fail to get mediainfo form ID = %s", id);
  return resolved;
}

bool Explode(const char* idList, std::vector<std::string>& ids) {
  const char* separator = strstr(idList, kLongSeparator) != nullptr ? kLongSeparator : kShortSeparator;
  try {
    if (VANOUtils::StringExplode(ids, idList, separator) != 0) return true;
  } catch (const std::exception&) {
    // the list could not be split either way
  }
  TN_LOGE_COLON("failed to explode id list. list=%s", idList);
  return false;
}

int BuildList(const char* userName, const char* idList, _PLAYLIST_REC** outList) {
  std::vector<std::string> ids;
  if (!Explode(idList, ids)) return 0;

  std::string sharedText;
  std::string personalText;
  for (const std::string& id : ids) {
    IdReading reading = Read(id);
    if (reading.personal && reading.number <= 0)
      TN_LOGE_COLON("find personal nonLocal ID, ID=%s", reading.numberText);
    else if (reading.number > 0)
      Gather(reading.personal ? personalText : sharedText, reading.number);
  }

  SongQueue shared;
  SongQueue personal;
  if (!ResolveSongs("actual_shared", userName, sharedText, shared)) {
    TN_LOGE_COLON("get shared local media list failed.");
    return 0;
  }
  if (!ResolveSongs("actual_personal", userName, personalText, personal)) {
    TN_LOGE_COLON("get personal local media list failed.");
    return 0;
  }

  tunora::RecordChain output(outList);
  for (const std::string& id : ids) {
    _PLAYLIST_REC* record = tunora::NewRecord();
    if (record == nullptr) {
      TN_LOGE_COLON("Failed to calloc.");
      return 0;  // the records appended so far are the caller's
    }
    IdReading reading = Read(id);
    if (reading.personal) {
      if (reading.number > 0 && !personal.Empty()) personal.MoveNextInto(record);
    } else if (reading.number > 0 && !shared.Empty()) {
      shared.MoveNextInto(record);
    } else if (!ResolveOther(userName, id.c_str(), record)) {
      free(record);
      continue;
    }
    output.Append(record);
  }
  return 1;
}

}  // namespace

extern "C" int GetMediaListFromMixedIDList(const char* userName, const char* idList,
                                           _PLAYLIST_REC** outList) {
  if (userName == nullptr || outList == nullptr || idList == nullptr) {
    TN_LOGE_COLON("Bad parameter.");
    return 0;
  }
  try {
    return BuildList(userName, idList, outList);
  } catch (const std::bad_alloc&) {
    // Gathering the song texts ran out of memory. No exception may cross an
    // export, whatever language the host is written in.
    TN_LOGE_COLON("Out of memory.");
    return 0;
  }
}

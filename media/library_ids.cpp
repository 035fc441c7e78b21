// The record lookup and the personal-library prefix operations.
#include <stdio.h>
#include <string.h>

#include "common/log.h"
#include "media/playlist_records.h"
#include "tunora_iphone.h"

namespace {
constexpr char kPrefix[] = SZ_PERSONAL_LIBRARY_PREFIX;
// Leaves out the terminating null, which would otherwise make strncmp match only an id that is the
// bare prefix.
constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;
constexpr size_t kScratchSize = 4096;
}  // namespace

// A return of 1 does not prove a match; to notice a miss, preset out and check it afterwards.
int GetMediaByID(_PLAYLIST_REC* list, _PLAYLIST_REC* out, unsigned long id) {
  if (out == nullptr || list == nullptr || id == 0) {
    TN_LOGE_COLON("Bad parameters");
    return 0;
  }
  for (const _PLAYLIST_REC* record = list; record != nullptr; record = record->pNext) {
    if (record->ulID == id) {
      tunora::CopyRecordBody(out, record);
      return 1;
    }
  }
  return 1;  // not in the list: the output stays as it was
}

extern "C" int IsPersonalLibraryID(const char* szID) {
  if (szID == nullptr) return 0;
  return strncmp(szID, kPrefix, kPrefixLength) == 0 ? 1 : 0;
}

extern "C" int AddPersonalLibraryPrefix(char* szID, int bufferSize) {
  if (szID == nullptr || bufferSize < 1) return -1;
  // snprintf must not read from the buffer it writes, so the old text moves here first; the zero
  // fill terminates it.
  char scratch[kScratchSize] = {};
  size_t length = strnlen(szID, static_cast<size_t>(bufferSize));
  if (length > kScratchSize - 1) length = kScratchSize - 1;
  memcpy(scratch, szID, length);
  // Gives the untruncated length, so a result of bufferSize or more means the text was cut.
  return snprintf(szID, static_cast<size_t>(bufferSize), SZ_PERSONAL_LIBRARY_PREFIX "%s", scratch);
}

// The result points into szID: never free it, nor use it after that string is gone.
extern "C" const char* RemovePersonalLibraryPrefix(const char* szID) {
  if (szID == nullptr) {
    TN_LOGE_COLON("Bad parameter.");
    return nullptr;
  }
  const char* found = strstr(szID, kPrefix);
  if (found == nullptr) {
    TN_LOGE_COLON("Remove SZ_PERSONAL_LIBRARY_PREFIX failed, szID: [%s]", szID);
    return nullptr;
  }
  return found + kPrefixLength;
}

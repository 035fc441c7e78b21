// Playlist-entry ids: find the playlist file, parse it, copy one entry.
#include "media/playlist_media_info.h"

#include <string.h>
#include <sys/stat.h>

#include <new>
#include <string>
#include <vector>

#include "common/log.h"
#include "media/clamped_number.h"
#include "media/owned_memory.h"
#include "platform/music_library.h"
#include "platform/system_sdk.h"
#include "playlist/playlist_folders.h"
#include "playlist/run_as_guard.h"

namespace {

constexpr char kFieldSeparator[] = "_VANOPLSSPTR_";
constexpr size_t kFieldCount = 7;
constexpr int kPathLimit = 4095;  // every buffer fill keeps its last byte for the terminator

// The fields of a playlist-entry id, by their place in it.
struct PlaylistEntryId {
  const std::string& nameOrNumber;  // shared number, or personal name
  int personalNumber;
  bool personal;
  int parseFirst;
  int parseLimit;
  int position;
};

PlaylistEntryId Parse(const std::vector<std::string>& fields) {
  return PlaylistEntryId{fields[1],
                         tunora::ReadIntNumber(fields[2].c_str()),
                         fields[3] == "yes",
                         tunora::ReadIntNumber(fields[4].c_str()),
                         tunora::ReadIntNumber(fields[5].c_str()),
                         tunora::ReadIntNumber(fields[6].c_str())};
}

bool SplitFields(const char* playlistId, std::vector<std::string>& fields) {
  bool split = false;
  try {
    split = VANOUtils::StringExplode(fields, playlistId, kFieldSeparator) != 0;
  } catch (const std::exception&) {
    // out of memory while splitting: the id cannot be split either
  }
  if (!split) {
    TN_LOGE_COLON("failed to explode pszPlaylistId. id=%s", playlistId);
    return false;
  }
  if (fields.size() != kFieldCount) {
    TN_LOGE_COLON("bad playlist id=%s", playlistId);
    return false;
  }
  return true;
}

// The preference folder, looked up as the superuser: it may lie where the
// caller's own ids cannot see it.
bool FindPreferenceFolder(const char* userName, char* folder) {
  IF_RUN_AS(0, 0) {
    struct stat status;
    if (VANOUserPreferenceDirGet(userName, folder, kPathLimit) != 0 || stat(folder, &status) != 0) {
      TN_LOGE_COLON("cannot get preference dir, user name=%s", userName);
      return false;
    }
    return true;
  } else {
    TN_LOGE_COLON("Failed to run as root.");
    return false;
  }
}

bool FindPlaylistFile(const char* userName, uid_t userId, const PlaylistEntryId& entry, char* path) {
  if (!entry.personal || entry.personalNumber > 0) {
    const char* kind = entry.personal ? "personal" : "shared";
    int number = entry.personal ? entry.personalNumber : tunora::ReadIntNumber(entry.nameOrNumber.c_str());
    if (VANOPlaylistPathGet(kind, userId, number, path, kPathLimit) != 0) {
      TN_LOGE_COLON("Failed to get playlist path.");
      return false;
    }
    return true;
  }
  // A personal playlist kept by name: the name must stay one file name
  // inside the playlist folder.
  if (entry.nameOrNumber.find('/') != std::string::npos) return false;
  char preferenceFolder[tunora::kPathBufferSize] = {};
  if (!FindPreferenceFolder(userName, preferenceFolder)) return false;
  tunora::FormatPlaylistFile(path, kPathLimit, preferenceFolder, entry.nameOrNumber.c_str());
  return true;
}

bool CopyEntry(uid_t userId, const char* path, const PlaylistEntryId& entry, _PLAYLIST_REC* record) {
  int count = 0;  // written by the parser, not needed here
  tunora::MusicLibraryList parsed(
      VANOPlaylistParseByPath(userId, path, 0, &count, entry.parseFirst, entry.parseLimit, "*", 1));
  if (!parsed || entry.position < 0) return false;
  const _PLAYLIST_REC* wanted = parsed.get();
  for (int step = 0; wanted != nullptr && step < entry.position; ++step) wanted = wanted->pNext;
  if (wanted == nullptr) return false;
  tunora::CopyRecordBody(record, wanted);
  return true;
}

bool ResolveEntry(const char* userName, const char* playlistId, _PLAYLIST_REC* record) {
  uid_t userId = GetUserIdFromName(userName);
  std::vector<std::string> fields;
  if (!SplitFields(playlistId, fields)) return false;
  PlaylistEntryId entry = Parse(fields);
  char path[tunora::kPathBufferSize] = {};
  if (!FindPlaylistFile(userName, userId, entry, path)) return false;
  return CopyEntry(userId, path, entry, record);
}

}  // namespace

bool GetPlaylistMediaInfo(const char* userName, const char* playlistId, _PLAYLIST_REC* record) {
  if (userName == nullptr || playlistId == nullptr || record == nullptr) {
    TN_LOGE_COLON("Bad parameter.");
    return false;
  }
  try {
    return ResolveEntry(userName, playlistId, record);
  } catch (const std::exception& error) {
    // Copying the fields can run out of memory. No exception may cross the
    // export that asked for the entry, whatever language its host is
    // written in: the id stays unresolved.
    TN_LOGE_COLON("cannot read playlist id: %s", error.what());
    return false;
  }
}

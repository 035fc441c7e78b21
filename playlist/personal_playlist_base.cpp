/*
 * Finds the base folder for a user's playlists: the personal library folder when that library is
 * enabled, otherwise the preference folder, with no fallback between them.
 */
#include <string.h>

#include "common/log.h"
#include "platform/music_library.h"
#include "platform/system_sdk.h"
#include "playlist/playlist_folders.h"

namespace tunora {

// The flag is set before either lookup, so it is valid even when false is returned.
bool GetPersonalPlaylistBase(const char* userName, char* base, bool* personalLibrary) {
  *personalLibrary = IsPersonalLibEnabled(userName) != 0;
  // The preference lookup is offered 4095 of the 4096 bytes, so this zero remains in the last one.
  memset(base, 0, kPathBufferSize);
  if (*personalLibrary) {
    if (!AudioFile::GetPersonalLibraryFolderPath(userName, base, static_cast<int>(kPathBufferSize))) {
      TN_LOGE("%s:%d Failed to get personal library folder of user [%s]", userName);
      return false;
    }
    return true;
  }
  // One byte short of the buffer, so the text stays terminated.
  if (VANOUserPreferenceDirGet(userName, base, static_cast<int>(kPathBufferSize - 1)) != 0) {
    TN_LOGE("%s:%d Failed to get personal preference directory");
    return false;
  }
  return true;
}

}  // namespace tunora

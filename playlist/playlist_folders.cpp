#include "playlist/playlist_folders.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/log.h"
#include "platform/music_library.h"
#include "platform/system_sdk.h"
#include "playlist/run_as_guard.h"

namespace tunora {
namespace {

constexpr mode_t kPlaylistFolderMode = 0777;

// Runs as the superuser. The mode is set explicitly rather than by clearing
// the umask: the umask belongs to the host process and stays as it was.
bool CreateFolderIfMissing(const char* folder, uid_t userId) {
  struct stat status;
  if (stat(folder, &status) == 0) return true;
  if (mkdir(folder, kPlaylistFolderMode) != 0) {
    TN_LOGE_COLON("Failed to create directory %s.", folder);
    return false;
  }
  // Whoever owns the base can swap the new folder for a link before the mode
  // and owner are set: set them through a descriptor of the folder, and only
  // when it is the one made here (a folder of ours, not followed through a link).
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &status) != 0 || status.st_uid != geteuid() ||
      fchmod(fd, kPlaylistFolderMode) != 0) {
    TN_LOGE_COLON("Failed to create directory %s.", folder);
    if (fd >= 0) close(fd);
    return false;
  }
  if (fchown(fd, userId, kPlaylistFolderGroup) != 0) {
    // The folder is usable without its owner; the playlist goes on.
    TN_LOGE_COLON("Failed to chown [%s] to (%d, %d). %s", folder, static_cast<int>(userId),
                  static_cast<int>(kPlaylistFolderGroup), strerror(errno));
  }
  close(fd);
  return true;
}

}  // namespace

bool GetSharedMusicFolder(char* base) {
  memset(base, 0, kPathBufferSize);
  ssize_t length = readlink(kSharedMusicLink, base, kPathBufferSize - 1);
  if (length < 0) {
    TN_LOGE_COLON("Failed to read link of %s", kSharedMusicLink);
    return false;
  }
  base[length] = '\0';
  return true;
}

bool GetPersonalPlaylistBase(const char* userName, char* base, bool* personalLibrary) {
  *personalLibrary = IsPersonalLibEnabled(userName) != 0;
  memset(base, 0, kPathBufferSize);
  if (*personalLibrary) {
    if (!AudioFile::GetPersonalLibraryFolderPath(userName, base, static_cast<int>(kPathBufferSize))) {
      TN_LOGE_COLON("Failed to get personal library folder of user [%s]", userName);
      return false;
    }
    return true;
  }
  // One byte short of the buffer, so the text stays terminated.
  if (VANOUserPreferenceDirGet(userName, base, static_cast<int>(kPathBufferSize - 1)) != 0) {
    TN_LOGE_COLON("Failed to get personal preference directory");
    return false;
  }
  return true;
}

bool EnsurePlaylistFolder(const char* folder, uid_t userId) {
  IF_RUN_AS(0, 0) {
    return CreateFolderIfMissing(folder, userId);
  } else {
    TN_LOGE_COLON("Failed to run as root.");
    return false;
  }
}

void FormatPlaylistFolder(char* out, size_t size, const char* base) {
  snprintf(out, size, "%s/%s", base, kPlaylistFolderName);
}

bool FormatPlaylistFile(char* out, size_t size, const char* base, const char* name) {
  int length = snprintf(out, size, "%s/%s/%s.m3u", base, kPlaylistFolderName, name);
  return length >= 0 && static_cast<size_t>(length) < size;
}

}  // namespace tunora

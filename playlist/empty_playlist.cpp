// IPhoneCreateEmptyPlaylist: a new, empty playlist under the first free
// numbered name, registered in the music database where its kind is kept.
//
// The existence tests and the folder work run as the superuser; writing the
// file and registering it run with the caller's own effective ids.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "common/log.h"
#include "platform/music_library.h"
#include "platform/playlist_rec.h"
#include "platform/system_sdk.h"
#include "playlist/playlist_folders.h"
#include "playlist/run_as_guard.h"
#include "tunora_iphone.h"

namespace tunora {
namespace {

// Less the host's umask, as the music library's own files.
constexpr mode_t kPlaylistFileMode = 0666;

enum class Lookup { kFree, kTaken, kFailed };

Lookup LookUpCandidate(const char* filePath) {
  IF_RUN_AS(0, 0) {
    // Anything at the path takes the name, a dangling link included.
    struct stat status;
    return lstat(filePath, &status) == 0 ? Lookup::kTaken : Lookup::kFree;
  } else {
    TN_LOGE_COLON("Failed to run as root.");
    return Lookup::kFailed;
  }
}

// A path that would be cut names another file (".m3u" cut to ".m"): refused
// before anything is made.
bool FormatWholePath(char* filePath, const char* base, const char* candidate) {
  if (FormatPlaylistFile(filePath, kPathBufferSize, base, candidate)) return true;
  TN_LOGE_COLON("Failed to create playlist %s/%s/%s.m3u: the path is too long", base, kPlaylistFolderName,
                candidate);
  return false;
}

// Tries name, name(1), name(2), ... and claims the first free one: created
// empty with the caller's ids, exclusively and without following a link, so
// a name taken or a link planted since the test is never written through.
// Leaves the name in candidate and its path in filePath; the descriptor of
// the claimed file, or -1.
int ClaimFreeName(const char* base, const char* name, char* candidate, char* filePath) {
  for (int number = 0;; ++number) {
    if (number == 0) {
      snprintf(candidate, kPathBufferSize, "%s", name);
    } else {
      snprintf(candidate, kPathBufferSize, "%s(%d)", name, number);
    }
    if (!FormatWholePath(filePath, base, candidate)) return -1;
    Lookup lookup = LookUpCandidate(filePath);
    if (lookup == Lookup::kFailed) return -1;
    if (lookup == Lookup::kTaken) continue;
    int fd = open(filePath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPlaylistFileMode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      TN_LOGE_COLON("Failed to create playlist %s", filePath);
      return -1;
    }
  }
}

// Takes back a claimed file the music library could not write, unless
// something else has taken its place meanwhile.
void ReleaseClaim(int fd, const char* filePath) {
  struct stat claimed, current;
  if (fstat(fd, &claimed) == 0 && lstat(filePath, &current) == 0 && claimed.st_dev == current.st_dev &&
      claimed.st_ino == current.st_ino)
    unlink(filePath);
  close(fd);
}

// Copies text into a field of size bytes, cut and terminated.
void CopyBounded(char* out, size_t size, const char* text) {
  size_t length = strnlen(text, size - 1);
  memcpy(out, text, length);
  out[length] = '\0';
}

void CopyTimeText(char* out, size_t size, time_t when) {
  char text[64];
  if (ctime_r(&when, text) != nullptr) CopyBounded(out, size, text);
}

// Size and times of the new file; left zero and empty when it cannot be read.
bool FillFileStatus(const char* filePath, _PLAYLIST_REC* record) {
  IF_RUN_AS(0, 0) {
    // Read through a descriptor of the file itself: a link swapped in would
    // register its target's size and times.
    int fd = open(filePath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
      record->llFileSize = static_cast<int64_t>(status.st_size);
      CopyTimeText(record->szCTime, sizeof record->szCTime, status.st_ctime);
      CopyTimeText(record->szMTime, sizeof record->szMTime, status.st_mtime);
    }
    if (fd >= 0) close(fd);
    return true;
  } else {
    TN_LOGE_COLON("Failed to run as root.");
    return false;
  }
}

bool RegisterPlaylist(const char* filePath, const char* candidate, bool shared, uid_t userId) {
  _PLAYLIST_REC record;
  memset(&record, 0, sizeof record);
  CopyBounded(record.szPath, sizeof record.szPath, filePath);
  if (!FillFileStatus(filePath, &record)) return false;
  CopyBounded(record.szTitle, sizeof record.szTitle, candidate);
  CopyBounded(record.szType, sizeof record.szType, kPlaylistFolderName);
  int result = shared ? VANOPlaylistDBSave(&record)
                      : PersonalLibraryInfoDBSave(VANO_PERSONAL_LIBRARY_PLAYLIST, &record, userId);
  return result != -1;
}

}  // namespace
}  // namespace tunora

int IPhoneCreateEmptyPlaylist(std::string& name, std::string& path, const std::string& user, int shared) {
  using namespace tunora;
  // The name must stay one file name inside the playlist folder.
  if (name.find('/') != std::string::npos) return 0;

  const uid_t userId = GetUserIdFromName(user.c_str());
  char base[kPathBufferSize];
  bool personalLibrary = false;
  if (shared != 0) {
    if (!GetSharedMusicFolder(base)) return 0;
  } else if (!GetPersonalPlaylistBase(user.c_str(), base, &personalLibrary)) {
    return 0;
  }

  char filePath[kPathBufferSize];
  if (!FormatWholePath(filePath, base, name.c_str())) return 0;
  FormatPlaylistFolder(filePath, sizeof filePath, base);
  if (!EnsurePlaylistFolder(filePath, userId)) return 0;

  char candidate[kPathBufferSize];
  int claim = ClaimFreeName(base, name.c_str(), candidate, filePath);
  if (claim < 0) return 0;
  if (VANOWriteMusicPlaylist(nullptr, filePath) != 0) {
    TN_LOGE_COLON("Failed to create playlist %s", filePath);
    ReleaseClaim(claim, filePath);
    return 0;
  }
  close(claim);
  // A personal playlist in the preference folder is kept by its file alone.
  if ((shared != 0 || personalLibrary) && !RegisterPlaylist(filePath, candidate, shared != 0, userId))
    return 0;

  path = filePath;
  name = candidate;
  return 1;
}

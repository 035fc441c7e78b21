#include "web/cgi/playlists/playlist_edit_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "host/plain_file.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/state/state_folder.h"

namespace tunora_web {
namespace {

// How long an edit waits for another edit of the same folder.
constexpr int kLockTries = 500;
constexpr useconds_t kLockPause = 20 * 1000;

std::string LockName(const struct stat& folder) {
  return "playlist-edits-" + std::to_string(static_cast<unsigned long long>(folder.st_dev)) + "-" +
         std::to_string(static_cast<unsigned long long>(folder.st_ino)) + ".lock";
}

}  // namespace

PlaylistEditLock::PlaylistEditLock(int playlistFolderFd) {
  struct stat folder;
  int state = StateFolder();
  if (state < 0 || fstat(playlistFolderFd, &folder) != 0)
    throw HttpError(503, "Playlists cannot be changed now; try again later.");
  std::string name = LockName(folder);
  tunora_host::PlainFile file =
      tunora_host::OpenPlainFile(state, name.c_str(), O_RDWR | O_CREAT, tunora_host::OwnerRule::Own(), 0600);
  if (!file) {
    TUNORA_WEB_LOG("playlist edit lock %s/%s: %s%s%s", StateFolderPath().c_str(), name.c_str(),
                   tunora_host::DescribeFault(file.fault()), file.error() != 0 ? ": " : "",
                   file.error() != 0 ? strerror(file.error()) : "");
    throw HttpError(503, "Playlists cannot be changed now; try again later.");
  }
  for (int tries = 0; flock(file.fd(), LOCK_EX | LOCK_NB) != 0; ++tries) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || tries >= kLockTries)
      throw HttpError(503, "The playlist is being changed; try again.");
    usleep(kLockPause);
  }
  fd_ = file.Release();
}

// Closing the descriptor gives up the lock.
PlaylistEditLock::~PlaylistEditLock() { close(fd_); }

}  // namespace tunora_web

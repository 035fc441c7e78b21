// The lock that lets the edits of one playlist folder run one at a time,
// each reading the file it then replaces.
//
// It is a file of the front end's own state folder (mode 0700, the
// programs' account's), one per playlist folder, named by the folder's
// device and inode: a flock on the playlist folder itself would be open to
// anyone who can read that folder, and one local user holding it would
// stall every edit of its playlists.
#ifndef TUNORA_WEB_PLAYLIST_EDIT_LOCK_H
#define TUNORA_WEB_PLAYLIST_EDIT_LOCK_H

namespace tunora_web {

class PlaylistEditLock {
 public:
  // Waits for the lock of the folder open as playlistFolderFd. 503 when
  // another edit keeps it for long, or the state folder or its lock file
  // cannot be used (logged).
  explicit PlaylistEditLock(int playlistFolderFd);
  PlaylistEditLock(const PlaylistEditLock&) = delete;
  PlaylistEditLock& operator=(const PlaylistEditLock&) = delete;
  ~PlaylistEditLock();

 private:
  int fd_ = -1;
};

}  // namespace tunora_web

#endif

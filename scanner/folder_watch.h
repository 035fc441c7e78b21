// inotify watches on the folders of the music folder: a file copied in,
// changed or removed wakes the watch loop at once. The kernel bounds the
// watches a user may hold; past that bound the loop's periodic rescan is
// what notices changes.
#ifndef TUNORA_SCANNER_FOLDER_WATCH_H
#define TUNORA_SCANNER_FOLDER_WATCH_H

namespace tunora_scanner {

class FolderWatch {
 public:
  FolderWatch();
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches the folder open as folderFd (a folder watched already keeps
  // its one watch). False once the kernel's bound is reached.
  bool Add(int folderFd);
  // The descriptor to poll; -1 when inotify is not available.
  int fd() const { return fd_; }
  bool full() const { return full_; }
  // Reads the events waiting; true when one of them names a change.
  bool Drain();

 private:
  int fd_;
  bool full_ = false;
};

}  // namespace tunora_scanner

#endif

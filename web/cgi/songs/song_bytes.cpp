#include "web/cgi/songs/song_bytes.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunora_web {

ssize_t ReadSongBytes(int fd, void* data, size_t size, int64_t at) {
  size_t done = 0;
  while (done < size) {
    ssize_t got = pread(fd, static_cast<char*>(data) + done, size - done, static_cast<off_t>(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

int64_t SongFileSize(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) return -1;
  return status.st_size;
}

}  // namespace tunora_web

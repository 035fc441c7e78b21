// The scanner's tag reading (the sniff of the format, then TagLib) on any
// bytes: no crash, no hang, no leak, whatever a file in the music folder holds.
#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "scanner/tag_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("song", MFD_CLOEXEC);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    ssize_t wrote = write(fd, data + done, size - done);
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  tunora_scanner::ScannedSong song;
  std::string why;
  if (done == size) tunora_scanner::ReadTags(fd, song, why);
  close(fd);
  return 0;
}

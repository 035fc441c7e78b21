// A fuzz input as an open file (memfd), for code that reads songs through
// a descriptor.
#ifndef TUNORA_FUZZ_MEMORY_FILE_H
#define TUNORA_FUZZ_MEMORY_FILE_H

#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

// A descriptor of a file holding the size bytes of data, or -1.
inline int MemoryFile(const uint8_t* data, size_t size) {
  int fd = memfd_create("song", MFD_CLOEXEC);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < size) {
    ssize_t wrote = write(fd, data + done, size - done);
    if (wrote <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<size_t>(wrote);
  }
  return fd;
}

#endif

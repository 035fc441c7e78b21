// The scanner's tag reading (the sniff of the format, then TagLib) on any
// bytes: no crash, no hang, no leak, whatever a file in the music folder holds.
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <string>

#include "memory_file.h"
#include "scanner/tag_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = MemoryFile(data, size);
  if (fd < 0) return 0;
  tunora_scanner::ScannedSong song;
  std::string why;
  tunora_scanner::ReadTags(fd, song, why);
  close(fd);
  return 0;
}

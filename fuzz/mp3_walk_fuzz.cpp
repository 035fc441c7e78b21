// GetSeekOffset on arbitrary files, checked against the plain byte-by-byte
// walk over the exported GetByte and ParseMPEG for several frame counts.
//
// Input: byte 0 is a filler value, bytes 1-2 a filler length (little
// endian, below 20 KiB) and byte 3 where it goes (in 64-byte steps); the
// rest is the file, with the filler run inserted there. The run moves what
// follows it across 16 KiB read-window boundaries at little cost.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "reference_walk.h"
#include "tunora_iphone.h"

namespace {

const std::string& Path() {
  static const std::string path = "/tmp/mp3_walk_fuzz." + std::to_string(getpid()) + ".mp3";
  return path;
}

void RemoveFile() { unlink(Path().c_str()); }

std::vector<uint8_t> FileOf(const uint8_t* data, size_t size) {
  if (size < 4) return std::vector<uint8_t>(data, data + size);
  const uint8_t filler = data[0];
  const size_t length = (data[1] | (data[2] << 8)) % 20480;
  std::vector<uint8_t> file(data + 4, data + size);
  const size_t at = std::min(file.size(), size_t{data[3]} * 64);
  file.insert(file.begin() + static_cast<ptrdiff_t>(at), length, filler);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  atexit(RemoveFile);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file = FileOf(data, size);
  FILE* out = fopen(Path().c_str(), "wb");
  if (out == nullptr) abort();
  if (!file.empty() && fwrite(file.data(), 1, file.size(), out) != file.size()) abort();
  fclose(out);

  for (int32_t count : {0, 1, 3, INT32_MAX}) {
    const int64_t offset = GetSeekOffset(Path().c_str(), count);
    const int64_t expected = mp3_test::ReferenceSeekOffset(Path().c_str(), count);
    if (offset != expected) {
      fprintf(stderr, "count %d: GetSeekOffset %lld, byte-by-byte walk %lld\n", count,
              static_cast<long long>(offset), static_cast<long long>(expected));
      abort();
    }
  }
  return 0;
}

#include "web/cgi/songs/seek_frames.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>

#include "host/mpeg_frame.h"
#include "host/regular_file.h"
#include "tunora_iphone.h"

namespace tunora_web {

int32_t FramesForSeconds(const std::string& path, double seconds) {
  // The first header after the ID3v2 tag, where the walk itself starts.
  int64_t position = GetSeekOffset(path.c_str(), 0);
  int fd = tunora_host::OpenRegularFile(path.c_str());
  FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (file == nullptr) {
    if (fd >= 0) close(fd);
    return -1;
  }
  auto reader = std::make_unique<MP3_READER>();
  memset(reader.get(), 0, sizeof(MP3_READER));
  reader->file = file;
  MPEG_HEADER header;
  memset(&header, 0, sizeof header);
  int found = TUNORA_MPEG_HEADER_NONE;
  if (fseeko(file, 0, SEEK_END) == 0) {
    reader->fileLength = ftello(file);
    // A rejected sync leaves the search on it: step past and look again.
    for (int tries = 0;
         found != TUNORA_MPEG_HEADER_FOUND && tries < 4096 && position < reader->fileLength - 10; ++tries) {
      found = ParseMPEG(reader.get(), &position, &header);
      if (found != TUNORA_MPEG_HEADER_FOUND) ++position;
    }
  }
  fclose(file);
  if (found != TUNORA_MPEG_HEADER_FOUND || header.sampleRate <= 0) return -1;
  double frames = floor(seconds * header.sampleRate / tunora_host::SamplesPerFrame(header));
  return frames > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frames);
}

}  // namespace tunora_web

// GetSeekOffset: the byte offset after a number of frames, found by walking
// the file's frame headers from the end of a leading ID3v2 tag.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common/log.h"
#include "mp3/forward_reader.h"
#include "mp3/frame_search.h"
#include "mp3/mpeg_header.h"

namespace tunora::mp3 {
namespace {

// Where the walk starts in a tagged file whose tag size cannot be read.
constexpr int64_t kStartWithoutTagSize = 27;
constexpr int64_t kTagHeaderSize = 10;
constexpr int64_t kTagSizeOffset = 6;

// The start of the audio data: past a leading ID3v2 tag, else 0. The size
// bytes carry seven bits each but are taken whole, top bit included: hosts
// rely on the offsets this gives.
int64_t AudioStart(ForwardReader& bytes) {
  if (bytes.At(0) != 'I' || bytes.At(1) != 'D' || bytes.At(2) != '3') return 0;
  if (!bytes.SeekStream(kTagSizeOffset)) return kStartWithoutTagSize;
  const int64_t size = (int64_t{bytes.At(6)} << 21) | (int64_t{bytes.At(7)} << 14) |
                       (int64_t{bytes.At(8)} << 7) | int64_t{bytes.At(9)};
  return size + kTagHeaderSize;
}

// The walk's usual case, on the window's bytes alone: frames back to back,
// each header whole in the window and accepted, and the second byte after
// each frame (the first one the zero skip looks at) in the window and not
// zero, so that each frame moves the walk exactly to its end. Passes at
// most `most` such frames from *offset on while the walk is below limit,
// moves *offset to where it stopped and returns how many it passed; the
// general step takes over from there.
int32_t PassFramesInWindow(const ForwardReader::WindowBytes& window, int64_t limit, int32_t most,
                           int64_t* offset) {
  const unsigned char* bytes = window.data;
  const int64_t end = std::min(limit - window.start, window.count - 2);
  int64_t at = *offset - window.start;
  if (at < 0) return 0;
  // A header whose two bytes after the sync byte are those of the last one
  // has the last one's length. In a stream of one bit rate nearly every
  // header does, and the step to the next frame then waits for no lookup.
  int lastKey = -1;
  int length = 0;
  int32_t passed = 0;
  while (passed < most && at < end && bytes[at] == 0xFF) {
    const int key = (bytes[at + 1] << 8) | bytes[at + 2];
    if (key != lastKey) {
      if (!IsSyncByte(bytes[at + 1])) break;
      length = FrameLength(bytes[at + 1], bytes[at + 2]);
      if (length == 0) break;
      lastKey = key;
    }
    const int64_t next = at + length;
    if (next + 1 >= window.count || bytes[next + 1] == 0) break;
    at = next;
    ++passed;
  }
  *offset = window.start + at;
  return passed;
}

// Passes up to frameCount frames from offset on and returns where it
// stopped. A frame moves the walk to the byte after it, and on over the
// zero bytes that follow that byte: the last zero of a gap before the next
// header. A header ParseMPEG would reject moves it one byte on. A search
// that finds no sync leaves it one byte past the search limit, logged.
int64_t WalkFrames(ForwardReader& bytes, int64_t fileLength, int64_t offset, int32_t frameCount) {
  const int64_t limit = SearchLimit(fileLength);
  for (int32_t passed = 0; offset < limit && passed < frameCount;) {
    passed += PassFramesInWindow(bytes.Window(), limit, frameCount - passed, &offset);
    if (offset >= limit || passed >= frameCount) break;

    const int64_t sync = FindSync(bytes, offset, limit);
    if (sync >= limit) {
      LogHeaderNotFound();
      return limit + 1;
    }
    const int length = FrameLength(bytes.At(sync + 1), bytes.At(sync + 2));
    if (length == 0) {
      offset = sync + 1;
      continue;
    }
    offset = bytes.FindNonZero(sync + length + 1, fileLength) - 1;
    ++passed;
  }
  return offset;
}

// Measures the open stream and walks it; 0 when it cannot be measured.
int64_t MeasureAndWalk(FILE* file, const char* path, int32_t frameCount) {
  if (fseeko64(file, 0, SEEK_END) != 0) {
    TN_LOGE_PAREN("Unable to seek to end %s ", path);
    return 0;
  }
  const int64_t fileLength = ftello64(file);
  if (fileLength == -1) {
    TN_LOGE_PAREN("Seeking to end of input file %s failed.", path);
    return 0;
  }
  ForwardReader bytes(file, fileLength);
  const int64_t start = AudioStart(bytes);
  return WalkFrames(bytes, fileLength, start, frameCount);
}

// Opened without blocking, so that a FIFO or device at the path cannot hold
// the host up, and refused unless it is a regular file: a folder would
// "measure" as a huge length, a FIFO never ends. Null (logged) on failure.
FILE* OpenRegularFile(const char* path) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    TN_LOGE_PAREN("Unable to open %s ", path);
    return nullptr;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    TN_LOGE_PAREN("Not a regular file %s ", path);
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    TN_LOGE_PAREN("Unable to open %s ", path);
    close(fd);
  }
  return file;
}

}  // namespace
}  // namespace tunora::mp3

extern "C" int64_t GetSeekOffset(const char* path, int32_t frameCount) {
  if (path == nullptr) {
    TN_LOGE_PAREN("Bad parameter.");
    return 0;
  }
  FILE* file = tunora::mp3::OpenRegularFile(path);
  if (file == nullptr) return 0;
  // The reader's window is the only buffer the walk needs: unbuffered, each
  // window is one read straight into it, and a seek costs no extra read.
  setvbuf(file, nullptr, _IONBF, 0);
  const int64_t offset = tunora::mp3::MeasureAndWalk(file, path, frameCount);
  fclose(file);
  return offset;
}

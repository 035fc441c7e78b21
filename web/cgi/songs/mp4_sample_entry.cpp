#include "web/cgi/songs/mp4_sample_entry.h"

#include <stdint.h>
#include <string.h>

#include <initializer_list>

#include "web/cgi/songs/song_bytes.h"

namespace tunora_web {
namespace {

struct Box {
  int64_t body = 0;  // where its contents start
  int64_t end = 0;   // the byte behind it
};

uint32_t Big32(const unsigned char* b) {
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// The first box of type within [from, to), or a box with end 0.
Box FindBox(int fd, int64_t from, int64_t to, const char* type) {
  // A file of boxes a few levels deep: a bound on the walk stops a file
  // made of millions of empty boxes.
  for (int boxes = 0; from + 8 <= to && boxes < 4096; ++boxes) {
    unsigned char header[16];
    if (ReadSongBytes(fd, header, 16, from) < 8) break;
    int64_t size = Big32(header), body = from + 8;
    if (size == 1) {
      if (ReadSongBytes(fd, header, 16, from) < 16) break;
      size = (int64_t{Big32(header + 8)} << 32) | Big32(header + 12);
      body = from + 16;
    } else if (size == 0) {
      size = to - from;
    }
    if (size < body - from || size > to - from) break;
    if (memcmp(header + 4, type, 4) == 0) return Box{body, from + size};
    from += size;
  }
  return Box{};
}

Mp4AudioCodec CodecOfTrack(int fd, const Box& track) {
  Box box = track;
  for (const char* type : {"mdia", "minf", "stbl", "stsd"}) {
    box = FindBox(fd, box.body, box.end, type);
    if (box.end == 0) return Mp4AudioCodec::kNone;
  }
  // Version and flags, the entry count, then the first entry's size and type.
  unsigned char entry[16];
  if (box.body + 16 > box.end || ReadSongBytes(fd, entry, 16, box.body) < 16) return Mp4AudioCodec::kNone;
  if (memcmp(entry + 12, "mp4a", 4) == 0) return Mp4AudioCodec::kAac;
  if (memcmp(entry + 12, "alac", 4) == 0) return Mp4AudioCodec::kAlac;
  return Mp4AudioCodec::kOther;
}

}  // namespace

Mp4AudioCodec Mp4AudioSampleEntry(int fd) {
  int64_t size = SongFileSize(fd);
  Box movie = FindBox(fd, 0, size, "moov");
  if (movie.end == 0) return Mp4AudioCodec::kNone;
  // A cover or chapter track may come first: the first audio codec wins.
  Mp4AudioCodec found = Mp4AudioCodec::kNone;
  for (int64_t at = movie.body; at < movie.end;) {
    Box track = FindBox(fd, at, movie.end, "trak");
    if (track.end == 0) break;
    Mp4AudioCodec codec = CodecOfTrack(fd, track);
    if (codec == Mp4AudioCodec::kAac || codec == Mp4AudioCodec::kAlac) return codec;
    if (codec == Mp4AudioCodec::kOther) found = codec;
    at = track.end;
  }
  return found;
}

}  // namespace tunora_web

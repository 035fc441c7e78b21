#include "scanner/audio_kind.h"

#include <errno.h>
#include <unistd.h>

#include <string>

namespace tunora_scanner {
namespace {

std::string Head(int fd, off_t at, size_t size) {
  std::string bytes(size, '\0');
  ssize_t got;
  do {
    got = pread(fd, &bytes[0], size, at);
  } while (got < 0 && errno == EINTR);
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

// An MPEG audio frame header: sync, a known version and layer, a usable
// bit rate and sample rate.
bool MpegFrame(const std::string& bytes) {
  if (bytes.size() < 4) return false;
  auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (b(0) != 0xFF || (b(1) & 0xE0) != 0xE0) return false;
  if (((b(1) >> 3) & 3) == 1 || ((b(1) >> 1) & 3) == 0) return false;
  unsigned bitrate = b(2) >> 4, rate = (b(2) >> 2) & 3;
  return bitrate != 0 && bitrate != 15 && rate != 3;
}

// The size of the ID3v2 tag at the head, 0 when there is none.
off_t Id3v2Size(const std::string& head) {
  if (head.size() < 10 || head.compare(0, 3, "ID3") != 0) return 0;
  off_t size = 0;
  for (int i = 6; i < 10; ++i) {
    unsigned char c = static_cast<unsigned char>(head[i]);
    if (c & 0x80) return 0;
    size = size << 7 | c;
  }
  bool footer = (static_cast<unsigned char>(head[5]) & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

}  // namespace

AudioKind SniffAudio(int fd) {
  std::string head = Head(fd, 0, 512);
  if (head.size() >= 12 && head.compare(4, 4, "ftyp") == 0) return AudioKind::kMp4;
  if (head.compare(0, 4, "OggS") == 0) {
    // The first page holds the stream's identification header alone.
    if (head.find("\x01vorbis") != std::string::npos) return AudioKind::kVorbis;
    if (head.find("OpusHead") != std::string::npos) return AudioKind::kOpus;
    return AudioKind::kNone;
  }
  off_t tag = Id3v2Size(head);
  std::string audio = tag > 0 ? Head(fd, tag, 4) : head.substr(0, 4);
  if (audio.compare(0, 4, "fLaC") == 0) return AudioKind::kFlac;
  if (MpegFrame(audio)) return AudioKind::kMpeg;
  return AudioKind::kNone;
}

}  // namespace tunora_scanner

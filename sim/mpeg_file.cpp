/*
 * Writes a synthetic MPEG audio file: an optional ID3v2.3 tag followed by identical frames, each a
 * fixed header and zero bytes. The content is built in memory, written in one call, and its size
 * in bytes returned.
 */
#include "mpeg_file.h"

#include <stdexcept>

#include "files.h"

namespace tunora_sim::detail {
namespace {

// Sync, MPEG-1, Layer III, no CRC; 128 kbit/s, 44100 Hz, no padding;
// joint stereo, original.
constexpr unsigned char kFrameHeader[4] = {0xFF, 0xFB, 0x90, 0x44};

// Writes four bytes of shift bits each, highest first. For 300, shift 8 gives 00 00 01 2C and
// shift 7 gives 00 00 02 2C.
void PutBigEndian(std::string& out, uint32_t value, int shift) {
  for (int i = 3; i >= 0; --i) out += static_cast<char>((value >> (i * shift)) & ((1u << shift) - 1));
}

// An ID3v2.3 text frame: id, size, flags, ISO-8859-1 encoding byte, text.
std::string TextFrame(const char* id, const std::string& text) {
  std::string frame(id, 4);
  // The size counts the encoding byte but not the ten-byte frame header, so "Song" gives 5.
  PutBigEndian(frame, static_cast<uint32_t>(text.size() + 1), 8);
  frame += std::string(2, '\0');
  frame += '\0';
  return frame + text;
}

std::string Id3Tag(const MpegFileSpec& spec) {
  // The 64 zero bytes are padding after the last frame and count towards the tag size.
  std::string frames = TextFrame("TIT2", spec.title) + TextFrame("TPE1", spec.artist) + std::string(64, '\0');
  std::string tag = "ID3";
  tag += '\x03';
  tag += '\0';
  tag += '\0';
  PutBigEndian(tag, static_cast<uint32_t>(frames.size()), 7);  // syncsafe
  return tag + frames;
}

}  // namespace

int64_t WriteMpegFile(const std::string& path, const MpegFileSpec& spec) {
  std::string content = spec.id3 ? Id3Tag(spec) : std::string();
  std::string frame(kMpegFrameLength, '\0');
  frame.replace(0, 4, reinterpret_cast<const char*>(kFrameHeader), 4);
  content.reserve(content.size() + static_cast<size_t>(spec.frames) * kMpegFrameLength);
  for (uint32_t i = 0; i < spec.frames; ++i) content += frame;
  if (!WriteWholeFile(path, content)) throw std::runtime_error("cannot write " + path);
  return static_cast<int64_t>(content.size());
}

}  // namespace tunora_sim::detail

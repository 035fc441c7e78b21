#include "web/cgi/songs/audio_format.h"

#include <string.h>
#include <strings.h>

#include "web/cgi/songs/mp4_sample_entry.h"
#include "web/cgi/songs/song_bytes.h"

namespace tunora_web {
namespace {

const AudioFormatInfo kFormats[] = {
    {AudioFormat::kUnknown, "", "application/octet-stream", false},
    {AudioFormat::kMp3, "mp3", "audio/mpeg", true},
    {AudioFormat::kFlac, "flac", "audio/flac", true},
    {AudioFormat::kAac, "m4a", "audio/mp4", true},
    {AudioFormat::kAlac, "m4a", "audio/mp4", false},
    {AudioFormat::kVorbis, "ogg", "audio/ogg", true},
    {AudioFormat::kOpus, "opus", "audio/ogg", true},
};

// How far past a tag or junk a first MPEG frame header is looked for.
constexpr size_t kSniffBytes = 8192;

// The length of the MPEG audio frame whose header is at b, or 0 when b
// holds no header (free-format frames, which no encoder of songs makes,
// count as none).
int MpegFrameLength(const unsigned char* b) {
  static const int kKbps[2][3][15] = {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
                                      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
  static const int kRates[3] = {44100, 48000, 32000};
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return 0;
  int version = (b[1] >> 3) & 3, layer = 4 - ((b[1] >> 1) & 3);
  int index = b[2] >> 4, rateIndex = (b[2] >> 2) & 3, padding = (b[2] >> 1) & 1;
  if (version == 1 || layer == 4 || index == 0 || index == 15 || rateIndex == 3) return 0;
  bool mpeg1 = version == 3;
  int kbps = kKbps[mpeg1 ? 0 : 1][layer - 1][index];
  int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  if (layer == 1) return (12000 * kbps / rate + padding) * 4;
  return (layer == 3 && !mpeg1 ? 72000 : 144000) * kbps / rate + padding;
}

// The size of a leading ID3v2 tag with its header (and footer), else 0.
int64_t Id3v2Size(const unsigned char* b, size_t got) {
  if (got < 10 || memcmp(b, "ID3", 3) != 0) return 0;
  if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return 0;
  int64_t size = (int64_t{b[6]} << 21) | (b[7] << 14) | (b[8] << 7) | b[9];
  return 10 + size + ((b[5] & 0x10) ? 10 : 0);
}

AudioFormat OggCodec(const unsigned char* b, size_t got) {
  if (got < 27) return AudioFormat::kUnknown;
  size_t packet = 27 + size_t{b[26]};
  auto starts = [&](const char* magic, size_t length) {
    return packet + length <= got && memcmp(b + packet, magic, length) == 0;
  };
  if (starts("\x01vorbis", 7)) return AudioFormat::kVorbis;
  if (starts("OpusHead", 8)) return AudioFormat::kOpus;
  return AudioFormat::kUnknown;
}

}  // namespace

const AudioFormatInfo& InfoOf(AudioFormat format) {
  for (const AudioFormatInfo& info : kFormats)
    if (info.format == format) return info;
  return kFormats[0];
}

AudioFormat FormatOfSuffix(const std::string& suffix) {
  if (strcasecmp(suffix.c_str(), "oga") == 0) return AudioFormat::kVorbis;
  for (const AudioFormatInfo& info : kFormats)
    if (info.suffix[0] != '\0' && strcasecmp(suffix.c_str(), info.suffix) == 0) return info.format;
  return AudioFormat::kUnknown;
}

AudioFormat SniffAudioFormat(int fd) {
  unsigned char head[kSniffBytes];
  ssize_t got = ReadSongBytes(fd, head, sizeof head, 0);
  if (got < 4) return AudioFormat::kUnknown;
  size_t have = static_cast<size_t>(got);
  if (memcmp(head, "fLaC", 4) == 0) return AudioFormat::kFlac;
  if (memcmp(head, "OggS", 4) == 0) return OggCodec(head, have);
  if (have >= 8 && memcmp(head + 4, "ftyp", 4) == 0) {
    switch (Mp4AudioSampleEntry(fd)) {
      case Mp4AudioCodec::kAac:
        return AudioFormat::kAac;
      case Mp4AudioCodec::kAlac:
        return AudioFormat::kAlac;
      default:
        return AudioFormat::kUnknown;
    }
  }
  // MPEG audio (or, rarely, FLAC) after an ID3v2 tag: read on from its end.
  int64_t tag = Id3v2Size(head, have);
  if (tag > 0) {
    got = ReadSongBytes(fd, head, sizeof head, tag);
    if (got < 4) return AudioFormat::kUnknown;
    have = static_cast<size_t>(got);
    if (memcmp(head, "fLaC", 4) == 0) return AudioFormat::kFlac;
  }
  // Two frames in a row: a lone sync pattern is common in other bytes.
  for (size_t at = 0; at + 4 <= have; ++at) {
    size_t length = static_cast<size_t>(MpegFrameLength(head + at));
    if (length == 0) continue;
    if (at + length + 4 > have) break;
    if (MpegFrameLength(head + at + length) > 0) return AudioFormat::kMp3;
  }
  return AudioFormat::kUnknown;
}

}  // namespace tunora_web

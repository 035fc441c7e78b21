// The stored formats of songs a phone meets, told by the file's own first
// bytes (a name's suffix can lie, and a sniff needs no tag library): what
// each is called, the content type it is sent with as stored, and whether
// the page's browser plays it or is sent the MP3 transcode instead.
#ifndef TUNORA_WEB_AUDIO_FORMAT_H
#define TUNORA_WEB_AUDIO_FORMAT_H

#include <stdint.h>

#include <string>

namespace tunora_web {

enum class AudioFormat {
  kUnknown,
  kMp3,     // MPEG audio, with or without an ID3v2 tag
  kFlac,    // native FLAC
  kAac,     // AAC in an MP4 file (.m4a)
  kAlac,    // Apple Lossless in an MP4 file (.m4a)
  kVorbis,  // Vorbis in Ogg
  kOpus,    // Opus in Ogg
};

struct AudioFormatInfo {
  AudioFormat format;
  const char* suffix;       // as the apps name the file type: "mp3", "m4a"
  const char* contentType;  // as stored: "audio/mpeg", "audio/mp4"
  bool browserPlays;        // Chromium plays it as stored (not ALAC)
};

const AudioFormatInfo& InfoOf(AudioFormat format);

// The format of a suffix as a file name carries it ("FLAC", "opus");
// kUnknown for any other. "m4a" gives kAac: only the file tells ALAC.
AudioFormat FormatOfSuffix(const std::string& suffix);

// The format of the open file fd, from its first bytes (and, for an MP4
// file, its sample description), read with pread; kUnknown when it is none
// of these or cannot be read.
AudioFormat SniffAudioFormat(int fd);

}  // namespace tunora_web

#endif

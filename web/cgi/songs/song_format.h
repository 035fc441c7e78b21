// What the song answer needs to know of a song's file format: the content
// type its bytes go out with, how a playing time becomes the place the
// file's bytes are sent from (MP3) or the time its decoder starts at (the
// rest), and how the song is re-encoded to MP3 from there. A format is
// found by the song file's bytes, else by its name.
#ifndef TUNORA_WEB_SONG_FORMAT_H
#define TUNORA_WEB_SONG_FORMAT_H

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "web/cgi/songs/audio_format.h"
#include "web/cgi/songs/song_file.h"
#include "web/cgi/songs/transcode.h"

namespace tunora_web {

// Where a song plays from a time: the byte offset its bytes are sent from
// (what a player can start on), and the header lines that tell the player
// where that is.
struct SongStart {
  int64_t offset = 0;
  double seconds = 0;
  std::vector<std::string> headers;
};

struct SongFormat {
  AudioFormat format;
  const char* contentType;
  // A start at a time goes out re-encoded only: the stored bytes have no
  // place a player can start on.
  bool seeksReencoded;
  // The start for seconds; nothing when the file cannot be played from a
  // time (no frame to start on).
  std::optional<SongStart> (*seek)(const SongFile& song, double seconds);
  // The song re-encoded to MP3 at kbps from start, handed to sink as it is
  // made.
  TranscodeResult (*transcode)(const SongFile& song, const SongStart& start, int kbps,
                               const TranscodeSink& sink);
};

// The start for seconds in an MP3 file of size bytes open as fd: the frame
// boundary the library's seek offset gives for that time.
std::optional<SongStart> SeekMp3Bytes(int fd, int64_t size, double seconds);

// The format of the song's file: by its bytes, else by its name's suffix;
// MP3 for neither.
const SongFormat& FormatOfSong(const SongFile& song);

}  // namespace tunora_web

#endif

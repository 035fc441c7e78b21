// What the scanner learns about one music file: its place and status in
// the music folder, its audio properties and its tags, all text NFC UTF-8.
#ifndef TUNORA_SCANNER_SCANNED_SONG_H
#define TUNORA_SCANNER_SCANNED_SONG_H

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

namespace tunora_scanner {

// A file's status as the scanner compares it from one scan to the next.
struct FileStamp {
  int64_t size = 0;
  int64_t mtimeNs = 0;
  uint64_t inode = 0;

  bool operator==(const FileStamp& other) const {
    return size == other.size && mtimeNs == other.mtimeNs && inode == other.inode;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

struct ReplayGain {
  std::optional<double> trackGain, trackPeak, albumGain, albumPeak;  // dB; peaks as a ratio
};

struct ScannedSong {
  std::string path;  // below the music folder, '/'-separated, as on disk
  FileStamp stamp;

  std::string format;       // the file's kind as a suffix: mp3, flac, m4a, ogg, opus
  std::string codec;        // mp3, flac, aac, alac, vorbis, opus
  std::string contentType;  // audio/mpeg, audio/flac, audio/mp4, audio/ogg
  uint32_t durationMs = 0;
  uint32_t bitrate = 0;  // kbit/s
  uint32_t sampleRate = 0;
  uint32_t channels = 0;

  std::string title, artist, albumArtist, album, composer;
  std::vector<std::string> genres;
  uint32_t year = 0;
  uint32_t track = 0, trackTotal = 0;
  uint32_t disc = 0, discTotal = 0;
  bool compilation = false;
  std::string lyrics;        // unsynchronised text
  std::string syncedLyrics;  // synchronised, as LRC text ("[mm:ss.xx]line")
  ReplayGain replayGain;
  bool embeddedPicture = false;
  std::string folderPicture;  // below the music folder; "" when its folder has none
};

}  // namespace tunora_scanner

#endif

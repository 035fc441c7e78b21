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
  std::string title, artist, album, composer, albumArtist;
  std::string genre;  // the first of genres
  std::vector<std::string> genres;
  uint32_t track = 0, trackTotal = 0, disc = 0, discTotal = 0;
  uint32_t year = 0;
  bool compilation = false;
  std::string lyrics;        // unsynchronised text
  std::string syncedLyrics;  // synchronised, as LRC text ("[mm:ss.xx]line")
  ReplayGain replayGain;

  std::string suffix;       // the file's kind: mp3, flac, m4a, ogg, opus
  std::string codec;        // mp3, flac, aac, alac, vorbis, opus
  std::string contentType;  // audio/mpeg, audio/flac, audio/mp4, audio/ogg
  uint32_t duration = 0;    // s
  uint32_t durationMs = 0;
  uint32_t bitrate = 0;  // kbit/s
  uint32_t sampleRate = 0;
  uint32_t channels = 0;

  int64_t fileSize = 0;
  int64_t mtimeNs = 0;
  uint64_t inode = 0;
  std::string relativePath;  // below the music folder, '/'-separated, as on disk
  bool embeddedPicture = false;
  std::string folderPicture;  // below the music folder; "" when its folder has none

  FileStamp stamp() const { return FileStamp{fileSize, mtimeNs, inode}; }
  void SetStamp(const FileStamp& stamp) {
    fileSize = stamp.size;
    mtimeNs = stamp.mtimeNs;
    inode = stamp.inode;
  }
};

}  // namespace tunora_scanner

#endif

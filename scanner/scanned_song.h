// What the scanner learns about one music file: the catalogue's details of
// a song (its tags, all text NFC UTF-8, its format and its file), and what
// the scanner itself compares from one scan to the next.
#ifndef TUNORA_SCANNER_SCANNED_SONG_H
#define TUNORA_SCANNER_SCANNED_SONG_H

#include <stdint.h>

#include <string>

#include "host/catalog_records.h"

namespace tunora_scanner {

// A file's status: a file whose stamp is the one stored is not read again.
struct FileStamp {
  int64_t size = 0;
  int64_t mtimeNs = 0;
  uint64_t inode = 0;

  bool operator==(const FileStamp& other) const {
    return size == other.size && mtimeNs == other.mtimeNs && inode == other.inode;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// relativePath is '/'-separated, as on disk; folderPicture is below the
// music folder too (the store makes it whole). suffix names the format the
// file's bytes hold (mp3, flac, m4a, ogg, opus), whatever its name says.
struct ScannedSong : tunora_host::SongDetails {
  uint64_t inode = 0;
  std::string codec;  // mp3, flac, aac, alac, vorbis, opus

  FileStamp stamp() const { return FileStamp{fileSize, mtimeNs, inode}; }
  void SetStamp(const FileStamp& stamp) {
    fileSize = stamp.size;
    mtimeNs = stamp.mtimeNs;
    inode = stamp.inode;
  }
};

}  // namespace tunora_scanner

#endif

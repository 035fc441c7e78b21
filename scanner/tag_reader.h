// A music file's tags and audio properties, read with TagLib through a
// descriptor the caller opened and checked.
#ifndef TUNORA_SCANNER_TAG_READER_H
#define TUNORA_SCANNER_TAG_READER_H

#include <string>

#include "scanner/scanned_song.h"

namespace tunora_scanner {

// Fills song's format, audio properties and tags (the file's place, status
// and folder picture are the caller's). False with a few words in why when the file
// holds no music this scanner reads, or none that is whole enough to play.
// The descriptor's offset is left where TagLib leaves it.
bool ReadTags(int fd, ScannedSong& song, std::string& why);

}  // namespace tunora_scanner

#endif

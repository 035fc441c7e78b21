// The picture of a song: the one embedded in its file (the front cover
// when the tag names one), or the default picture; with a size, scaled to
// fit size x size through the cover cache.
#ifndef TUNORA_WEB_SONG_COVER_H
#define TUNORA_WEB_SONG_COVER_H

#include <optional>
#include <string>

#include "web/cgi/songs/song_file.h"

namespace tunora_web {

constexpr unsigned kMinCoverSize = 32, kMaxCoverSize = 1024;

struct Picture {
  std::string type;
  std::string bytes;
};

// size: kMinCoverSize to kMaxCoverSize, or nothing for the picture as stored.
Picture SongCover(const SongFile& song, std::optional<unsigned> size);

}  // namespace tunora_web

#endif

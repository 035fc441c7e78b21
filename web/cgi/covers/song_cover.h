// The picture of a song: the one embedded in its file (the front cover
// when the tag names one), or a fallback (the default picture); with a
// size, scaled to fit size x size through the cover cache.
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

// What stands for a missing or undecodable picture, at the size asked.
using CoverFallback = Picture (*)(std::optional<unsigned> size);

// The default picture as SVG, which scales itself: what the page shows.
Picture DefaultCoverVector(std::optional<unsigned> size);

// size: kMinCoverSize to kMaxCoverSize, or nothing for the picture as stored.
Picture SongCover(const SongFile& song, std::optional<unsigned> size,
                  CoverFallback fallback = DefaultCoverVector);

}  // namespace tunora_web

#endif

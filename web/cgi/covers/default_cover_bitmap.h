// The default picture (default_cover.h) as a PNG at the size asked, for the
// apps: iOS's UIImage shows no SVG, so a song without a picture would show
// none at all there. Drawn here from the same shapes, so nothing but libpng
// is needed and no file is read.
#ifndef TUNORA_WEB_DEFAULT_COVER_BITMAP_H
#define TUNORA_WEB_DEFAULT_COVER_BITMAP_H

#include <optional>

#include "web/cgi/covers/song_cover.h"

namespace tunora_web {

// size x size pixels (kMinCoverSize to kMaxCoverSize; nothing: the SVG's
// own 320), image/png. A fallback for SongCover.
Picture DefaultCoverBitmap(std::optional<unsigned> size);

}  // namespace tunora_web

#endif

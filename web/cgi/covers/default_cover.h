// The picture shown for a song without one of its own.
#ifndef TUNORA_WEB_DEFAULT_COVER_H
#define TUNORA_WEB_DEFAULT_COVER_H

namespace tunora_web {

// An SVG image (image/svg+xml): a record on a quiet background.
extern const char kDefaultCoverSvg[];

}  // namespace tunora_web

#endif

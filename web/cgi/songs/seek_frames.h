// A playing time turned into the count of MPEG audio frames the library's
// seek offset walks over: the frame duration comes from the file's first
// frame header (samples per frame / sample rate).
#ifndef TUNORA_WEB_SEEK_FRAMES_H
#define TUNORA_WEB_SEEK_FRAMES_H

#include <stdint.h>

#include <string>

namespace tunora_web {

// Frames that play in `seconds`; -1 when the file holds no frame header.
int32_t FramesForSeconds(const std::string& path, double seconds);

}  // namespace tunora_web

#endif

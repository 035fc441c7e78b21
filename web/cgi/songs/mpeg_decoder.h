// MPEG audio through libmpg123, fed from the song's descriptor. Seeking by
// time goes through the library's frame offset (GetSeekOffset), the same
// byte a seek of the stored stream starts at.
#ifndef TUNORA_WEB_MPEG_DECODER_H
#define TUNORA_WEB_MPEG_DECODER_H

#include <stdint.h>

#include <memory>

#include "web/cgi/songs/audio_decoder.h"

namespace tunora_web {

// A decoder of the MP3 in fd from the byte start (a frame boundary), or
// null when no frame decodes from there.
std::unique_ptr<AudioDecoder> OpenMpegDecoder(int fd, int64_t start);

}  // namespace tunora_web

#endif

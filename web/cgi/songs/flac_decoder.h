// Native FLAC through libFLAC, read from the song's descriptor; seeking by
// time is sample exact (through the seek table, or a search of the frames).
#ifndef TUNORA_WEB_FLAC_DECODER_H
#define TUNORA_WEB_FLAC_DECODER_H

#include <memory>

#include "web/cgi/songs/audio_decoder.h"

namespace tunora_web {

// A decoder of the FLAC file fd, or null when its header does not decode.
std::unique_ptr<AudioDecoder> OpenFlacDecoder(int fd);

}  // namespace tunora_web

#endif

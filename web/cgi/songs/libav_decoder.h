// Every other stored format through ffmpeg's libavformat and libavcodec
// (AAC and ALAC in MP4, Vorbis and Opus in Ogg; FLAC and MP3 too), read
// from the song's descriptor. Only the demuxer and the decoders of the
// sniffed format are allowed, so a file that claims one format cannot
// reach the code of another. Seeking by time goes to the packet before the
// time and decodes on, dropping the samples before it.
#ifndef TUNORA_WEB_LIBAV_DECODER_H
#define TUNORA_WEB_LIBAV_DECODER_H

#include <memory>

#include "web/cgi/songs/audio_decoder.h"

namespace tunora_web {

// A decoder of fd as format, or null when it does not decode as that.
std::unique_ptr<AudioDecoder> OpenLibavDecoder(int fd, AudioFormat format);

}  // namespace tunora_web

#endif

// The one entry of the decoder module (decoders-libav.so): ffmpeg's
// libraries for AAC, ALAC, Vorbis and Opus, loaded by a program only when
// it decodes a song of one of them.
#ifndef TUNORA_WEB_DECODER_MODULE_ENTRY_H
#define TUNORA_WEB_DECODER_MODULE_ENTRY_H

#include "web/cgi/songs/audio_decoder.h"

// The module's file name, beside the programs.
#define TUNORA_DECODER_MODULE_FILE "decoders-libav.so"
#define TUNORA_DECODER_MODULE_ENTRY "tunora_open_libav_decoder"

extern "C" {

// A decoder (the caller deletes it) of the open song file fd as the
// AudioFormat format, or null when it does not decode as that.
typedef tunora_web::AudioDecoder* (*TunoraOpenLibavDecoder)(int fd, int format);
__attribute__((visibility("default"))) tunora_web::AudioDecoder* tunora_open_libav_decoder(int fd,
                                                                                           int format);
}

#endif

#include "web/cgi/songs/decoder_module_entry.h"
#include "web/cgi/songs/libav_decoder.h"

extern "C" tunora_web::AudioDecoder* tunora_open_libav_decoder(int fd, int format) {
  return tunora_web::OpenLibavDecoder(fd, static_cast<tunora_web::AudioFormat>(format)).release();
}

#include "decoded_mp3.h"

#include <mpg123.h>

namespace tunora_test {

Decoded Decode(const std::string& mp3) {
  Decoded decoded;
  mpg123_init();
  mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_open_feed(decoder);
  mpg123_feed(decoder, reinterpret_cast<const unsigned char*>(mp3.data()), mp3.size());
  long rate = 0, samples = 0;
  int channels = 0, encoding = 0;
  for (;;) {
    off_t frame;
    unsigned char* audio;
    size_t bytes;
    int result = mpg123_decode_frame(decoder, &frame, &audio, &bytes);
    if (result == MPG123_NEW_FORMAT) {
      mpg123_getformat(decoder, &rate, &channels, &encoding);
      mpg123_frameinfo info;
      if (mpg123_info(decoder, &info) == MPG123_OK) decoded.bitrate = info.bitrate;
      continue;
    }
    if (result != MPG123_OK) break;
    samples += static_cast<long>(bytes / 2 / static_cast<size_t>(channels));
  }
  mpg123_delete(decoder);
  decoded.ok = rate > 0;
  decoded.rate = rate;
  decoded.seconds = rate > 0 ? static_cast<double>(samples) / rate : 0;
  return decoded;
}

}  // namespace tunora_test

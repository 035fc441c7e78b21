// What libmpg123 makes of an MP3 a test was handed: whether it decodes,
// its playing time and the first frame's bit rate.
#ifndef TUNORA_TESTS_WEB_DECODED_MP3_H
#define TUNORA_TESTS_WEB_DECODED_MP3_H

#include <string>

namespace tunora_test {

struct Decoded {
  double seconds = 0;
  long bitrate = 0;  // of the first frame, kbit/s
  long rate = 0;     // samples a second
  bool ok = false;
};

Decoded Decode(const std::string& mp3);

}  // namespace tunora_test

#endif

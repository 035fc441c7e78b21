#include "web/cgi/frame/fastcgi_streams.h"

#include <limits.h>

#include <algorithm>

namespace tunora_web {

size_t FastCgiInput::read(char* data, size_t length) {
  size_t done = 0;
  while (done < length) {
    int want = static_cast<int>(std::min<size_t>(length - done, INT_MAX));
    int got = FCGX_GetStr(data + done, want, stream_);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool FastCgiOutput::Write(const char* data, size_t size) {
  while (size > 0) {
    int piece = static_cast<int>(std::min<size_t>(size, INT_MAX));
    if (FCGX_PutStr(data, piece, stream_) != piece) return false;
    data += piece;
    size -= static_cast<size_t>(piece);
  }
  return true;
}

bool FastCgiOutput::Flush() { return FCGX_FFlush(stream_) == 0; }

}  // namespace tunora_web

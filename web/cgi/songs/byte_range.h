// The Range header of a request for one file's bytes ("bytes=0-499",
// "bytes=500-", "bytes=-200"): one range is served, as media players ask.
#ifndef TUNORA_WEB_BYTE_RANGE_H
#define TUNORA_WEB_BYTE_RANGE_H

#include <stdint.h>

#include <string>

namespace tunora_web {

struct ByteRange {
  enum Kind { kWhole, kPart, kUnsatisfiable } kind = kWhole;
  int64_t first = 0;  // first byte served
  int64_t last = -1;  // last byte served, inclusive
};

// The range of a body of `length` bytes that `header` asks for. A header
// that is empty, not in bytes, of several ranges or malformed asks for the
// whole body, as a server may answer any Range header.
ByteRange ParseByteRange(const std::string& header, int64_t length);

}  // namespace tunora_web

#endif

#include "web/cgi/songs/byte_range.h"

namespace tunora_web {
namespace {

// A non-negative decimal number of at most 18 digits, or -1.
int64_t Number(const std::string& text) {
  if (text.empty() || text.size() > 18) return -1;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

ByteRange ParseByteRange(const std::string& header, int64_t length) {
  ByteRange whole;
  whole.last = length - 1;
  const std::string unit = "bytes=";
  if (header.rfind(unit, 0) != 0) return whole;
  std::string spec = header.substr(unit.size());
  size_t dash = spec.find('-');
  if (dash == std::string::npos || spec.find(',') != std::string::npos) return whole;
  std::string from = spec.substr(0, dash), to = spec.substr(dash + 1);
  ByteRange range;
  range.kind = ByteRange::kPart;
  if (from.empty()) {  // the last N bytes
    int64_t suffix = Number(to);
    if (suffix < 0) return whole;
    if (suffix == 0 || length == 0) return ByteRange{ByteRange::kUnsatisfiable, 0, -1};
    range.first = suffix >= length ? 0 : length - suffix;
    range.last = length - 1;
    return range;
  }
  range.first = Number(from);
  range.last = to.empty() ? length - 1 : Number(to);
  if (range.first < 0 || range.last < 0) return whole;
  if (range.first >= length) return ByteRange{ByteRange::kUnsatisfiable, 0, -1};
  if (range.last < range.first) return whole;
  if (range.last >= length) range.last = length - 1;
  return range;
}

}  // namespace tunora_web

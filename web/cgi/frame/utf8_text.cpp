#include "web/cgi/frame/utf8_text.h"

namespace tunora_web {
namespace {

// The code point at text[at], advancing at past it; nothing (and at past
// the first byte only) for an invalid sequence.
std::optional<uint32_t> Next(const std::string& text, size_t& at) {
  unsigned char first = static_cast<unsigned char>(text[at++]);
  if (first < 0x80) return first;
  int length = 0;
  uint32_t point = 0, least = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 1, point = first & 0x1F, least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 2, point = first & 0x0F, least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 3, point = first & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - at < static_cast<size_t>(length)) return std::nullopt;
  for (int i = 0; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    point = (point << 6) | (next & 0x3F);
  }
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
  at += length;
  return point;
}

}  // namespace

std::optional<std::vector<uint32_t>> DecodeUtf8(const std::string& text) {
  std::vector<uint32_t> points;
  for (size_t at = 0; at < text.size();) {
    std::optional<uint32_t> point = Next(text, at);
    if (!point) return std::nullopt;
    points.push_back(*point);
  }
  return points;
}

bool IsValidUtf8(const std::string& text) { return DecodeUtf8(text).has_value(); }

std::string ValidUtf8(const std::string& text) {
  std::string valid;
  valid.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t start = at;
    if (Next(text, at))
      valid.append(text, start, at - start);
    else
      valid += "\xEF\xBF\xBD";
  }
  return valid;
}

}  // namespace tunora_web

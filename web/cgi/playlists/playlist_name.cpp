#include "web/cgi/playlists/playlist_name.h"

#include <stdint.h>
#include <stdlib.h>
#include <utf8proc.h>

#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/utf8_text.h"

namespace tunora_web {
namespace {

struct Range {
  uint32_t first, last;
};

// Controls, and what changes the text's direction or is not seen at all:
// a name holding them reads as another name.
const Range kInvisible[] = {
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD},   {0x034F, 0x034F},    {0x061C, 0x061C},
    {0x115F, 0x1160}, {0x180E, 0x180E}, {0x200B, 0x200F},   {0x2028, 0x202E},    {0x2060, 0x206F},
    {0x3164, 0x3164}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},    {0xFFF0, 0xFFFB},
    {0xE000, 0xF8FF}, {0xFDD0, 0xFDEF}, {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
};

// Look like '/' or '\', which would make the name read as a path.
const Range kSlashes[] = {
    {0x0337, 0x0338}, {0x2044, 0x2044}, {0x2215, 0x2216}, {0x2571, 0x2572},
    {0x27CB, 0x27CB}, {0x27CD, 0x27CD}, {0x29F5, 0x29F5}, {0x29F8, 0x29F9},
    {0x3033, 0x3035}, {0xFE68, 0xFE68}, {0xFF0F, 0xFF0F}, {0xFF3C, 0xFF3C},
};

// Look like ',': id lists split at ", ", so such a name would read as two.
const Range kCommas[] = {
    {0x055D, 0x055D}, {0x060C, 0x060C}, {0x07F8, 0x07F8}, {0x1363, 0x1363}, {0x1802, 0x1802},
    {0x1808, 0x1808}, {0x201A, 0x201A}, {0x2E41, 0x2E41}, {0x3001, 0x3001}, {0xA4FE, 0xA4FE},
    {0xA60D, 0xA60D}, {0xFE10, 0xFE11}, {0xFE50, 0xFE51}, {0xFF0C, 0xFF0C}, {0xFF64, 0xFF64},
};

template <size_t N>
bool In(const Range (&ranges)[N], uint32_t point) {
  for (const Range& range : ranges)
    if (point >= range.first && point <= range.last) return true;
  return false;
}

bool IsNoncharacter(uint32_t point) { return (point & 0xFFFE) == 0xFFFE; }

bool IsWhiteSpace(utf8proc_int32_t point) {
  if ((point >= 0x09 && point <= 0x0D) || point == 0x85) return true;
  utf8proc_category_t category = utf8proc_category(point);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP;
}

}  // namespace

void CheckPlaylistName(const std::string& name) {
  if (name.empty()) throw HttpError(400, "Give the playlist a name.");
  if (name.size() > 200) throw HttpError(400, "The name is too long (at most 200 bytes).");
  std::optional<std::vector<uint32_t>> points = DecodeUtf8(name);
  if (!points) throw HttpError(400, "The playlist name is not valid UTF-8 text.");
  if (name[0] == '.') throw HttpError(400, "A playlist name cannot start with '.'.");
  for (uint32_t point : *points) {
    if (point == '/' || point == '\\' || In(kSlashes, point))
      throw HttpError(400, "A playlist name cannot hold '/', '\\' or a character that looks like them.");
    if (point == ',' || In(kCommas, point))
      throw HttpError(400, "A playlist name cannot hold ',' or a character that looks like it.");
    if (In(kInvisible, point) || IsNoncharacter(point))
      throw HttpError(400,
                      "A playlist name cannot hold control characters, direction marks or invisible "
                      "characters.");
  }
}

std::string NormalisedPlaylistName(const std::string& name) {
  utf8proc_uint8_t* composed = nullptr;
  utf8proc_ssize_t size = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(name.data()),
                                       static_cast<utf8proc_ssize_t>(name.size()), &composed,
                                       static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (size < 0) return name;
  std::string text(reinterpret_cast<const char*>(composed), static_cast<size_t>(size));
  free(composed);
  // The first and the end of the last character that is not white space.
  size_t first = text.size(), end = 0;
  for (size_t at = 0; at < text.size();) {
    utf8proc_int32_t point = 0;
    utf8proc_ssize_t length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + at,
                                               static_cast<utf8proc_ssize_t>(text.size() - at), &point);
    if (length <= 0) return name;
    if (!IsWhiteSpace(point)) {
      if (first == text.size()) first = at;
      end = at + static_cast<size_t>(length);
    }
    at += static_cast<size_t>(length);
  }
  return first < end ? text.substr(first, end - first) : std::string();
}

}  // namespace tunora_web

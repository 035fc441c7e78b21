#include "scanner/path_names.h"

#include <ctype.h>

namespace tunora_scanner {
namespace {

// "03 - Title", "03. Title", "03_Title", "03 Title": the track and the rest.
void SplitTrack(std::string stem, PathNames& names) {
  size_t digits = 0;
  while (digits < stem.size() && digits < 4 && isdigit(static_cast<unsigned char>(stem[digits]))) ++digits;
  size_t rest = digits;
  while (rest < stem.size() &&
         (stem[rest] == ' ' || stem[rest] == '-' || stem[rest] == '.' || stem[rest] == '_')) {
    ++rest;
  }
  // A name that is a number and nothing else is a title ("1979.mp3").
  if (digits > 0 && rest > digits && rest < stem.size()) {
    names.track = static_cast<uint32_t>(std::stoul(stem.substr(0, digits)));
    stem = stem.substr(rest);
  }
  names.title = stem;
}

}  // namespace

PathNames NamesFromPath(const std::string& path) {
  PathNames names;
  size_t slash = path.rfind('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = file.rfind('.');
  SplitTrack(dot == std::string::npos || dot == 0 ? file : file.substr(0, dot), names);
  if (slash == std::string::npos) return names;
  std::string folders = path.substr(0, slash);
  size_t albumSlash = folders.rfind('/');
  names.album = albumSlash == std::string::npos ? folders : folders.substr(albumSlash + 1);
  if (albumSlash == std::string::npos) return names;
  std::string above = folders.substr(0, albumSlash);
  size_t artistSlash = above.rfind('/');
  names.artist = artistSlash == std::string::npos ? above : above.substr(artistSlash + 1);
  return names;
}

}  // namespace tunora_scanner

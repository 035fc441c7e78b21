// The names an untagged file's path gives it: "Artist/Album/03 - Title.mp3"
// is track 3, "Title", of "Album" by "Artist".
#ifndef TUNORA_SCANNER_PATH_NAMES_H
#define TUNORA_SCANNER_PATH_NAMES_H

#include <stdint.h>

#include <string>

namespace tunora_scanner {

struct PathNames {
  std::string artist, album, title;
  uint32_t track = 0;
};

// path is below the music folder; a folder level that is missing leaves its
// name empty (a file at the top has neither artist nor album).
PathNames NamesFromPath(const std::string& path);

}  // namespace tunora_scanner

#endif

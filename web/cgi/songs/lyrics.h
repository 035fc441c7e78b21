// The lyrics embedded in a song's ID3v2 tag, read by TagLib through the
// song's checked descriptor: the synchronised ones (SYLT, with times in
// milliseconds or MPEG frames) when the tag has them, else the plain text
// (USLT), one line a line of the text.
#ifndef TUNORA_WEB_LYRICS_H
#define TUNORA_WEB_LYRICS_H

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

namespace tunora_web {

// Lines beyond these are dropped: no tag makes an answer without end.
constexpr size_t kMaxLyricLines = 2000;
constexpr size_t kMaxLyricLineBytes = 1000;

struct LyricLine {
  std::optional<int64_t> startMs;  // synchronised lines only
  std::string text;                // valid UTF-8
};

struct Lyrics {
  bool synced = false;
  std::string language;          // ISO 639-2 as the tag gives it ("eng"), may be empty
  std::vector<LyricLine> lines;  // none: the song has no lyrics
};

// fd: the song's open file (a copy of it is handed to TagLib).
Lyrics ReadLyrics(int fd);

}  // namespace tunora_web

#endif

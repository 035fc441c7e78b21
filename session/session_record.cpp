#include "session/session_record.h"

#include <string.h>

namespace tunora {

namespace {
bool EndsLine(char c) { return c == '\0' || c == '\n'; }
}  // namespace

// A plain loop: the check runs this on every line of the file, and the
// pieces before the id are short.
size_t SplitRecord(const char* line, RecordPiece* pieces, size_t maxPieces) {
  size_t found = 0;
  const char* cursor = line;
  while (found < maxPieces) {
    while (*cursor == ':') ++cursor;
    if (EndsLine(*cursor)) break;
    const char* end = cursor;
    while (*end != ':' && !EndsLine(*end)) ++end;
    pieces[found++] = RecordPiece{cursor, static_cast<size_t>(end - cursor)};
    cursor = end;
  }
  return found;
}

bool BreaksRecord(const char* text) { return strpbrk(text, ":\r\n") != nullptr; }

}  // namespace tunora

#include "session/session_record.h"

#include <string.h>

namespace tunora {

// The check runs this on every line of the file: memchr finds the ends.
size_t SplitRecord(const char* line, size_t length, RecordPiece* pieces, size_t maxPieces) {
  const char* end = line + length;
  if (length > 0 && end[-1] == '\n') --end;
  const char* cursor = line;
  size_t found = 0;
  while (found < maxPieces) {
    while (cursor < end && *cursor == ':') ++cursor;
    if (cursor == end) break;
    const void* colon = memchr(cursor, ':', static_cast<size_t>(end - cursor));
    const char* pieceEnd = colon != nullptr ? static_cast<const char*>(colon) : end;
    pieces[found++] = RecordPiece{cursor, static_cast<size_t>(pieceEnd - cursor)};
    cursor = pieceEnd;
  }
  return found;
}

bool BreaksRecord(const char* text) { return strpbrk(text, ":\r\n") != nullptr; }

}  // namespace tunora

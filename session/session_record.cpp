#include "session/session_record.h"

#include <string.h>

namespace tunora {

size_t SplitRecord(const char* line, RecordPiece* pieces, size_t maxPieces) {
  size_t found = 0;
  const char* cursor = line;
  while (found < maxPieces) {
    while (*cursor == ':') ++cursor;
    if (*cursor == '\0' || *cursor == '\n') break;
    size_t length = strcspn(cursor, ":\n");
    pieces[found++] = RecordPiece{cursor, length};
    cursor += length;
  }
  return found;
}

bool BreaksRecord(const char* text) { return strpbrk(text, ":\r\n") != nullptr; }

}  // namespace tunora

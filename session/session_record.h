// Reading and writing one session record: "address:user:id:uptime:uptime:1".
#ifndef TUNORA_SESSION_SESSION_RECORD_H
#define TUNORA_SESSION_SESSION_RECORD_H

#include <stddef.h>

namespace tunora {

struct RecordPiece {
  const char* text;
  size_t length;
};

// Splits line at ':' the way strtok does (empty pieces skipped), stopping at
// the end of the text or of the line. Fills at most maxPieces pieces and
// returns how many it found.
size_t SplitRecord(const char* line, RecordPiece* pieces, size_t maxPieces);

// True when text would break a record apart: a ':' or a line break.
bool BreaksRecord(const char* text);

}  // namespace tunora

#endif

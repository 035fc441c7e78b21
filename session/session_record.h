// Reading and writing one session record: "address:user:id:uptime:uptime:1".
#ifndef TUNORA_SESSION_SESSION_RECORD_H
#define TUNORA_SESSION_SESSION_RECORD_H

#include <stddef.h>

namespace tunora {

struct RecordPiece {
  const char* text;
  size_t length;
};

// Splits the length characters of line at ':' the way strtok does (empty
// pieces skipped); a line feed that ends the text belongs to no piece. Fills
// at most maxPieces pieces and returns how many it found. Zero bytes count
// as text here: callers that need strtok's stop at one check the pieces
// they use.
size_t SplitRecord(const char* line, size_t length, RecordPiece* pieces, size_t maxPieces);

// True when text would break a record apart: a ':' or a line break.
bool BreaksRecord(const char* text);

}  // namespace tunora

#endif

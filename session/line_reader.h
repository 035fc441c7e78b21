// Reading a file in the pieces fgets would give for a line buffer of a given
// size, without copying each line out of the read buffer.
#ifndef TUNORA_SESSION_LINE_READER_H
#define TUNORA_SESSION_LINE_READER_H

#include <stddef.h>

#include <memory>

namespace tunora {

class LineReader {
 public:
  // Reads fd (not closed here) in pieces of at most maxPiece characters: a
  // line up to and including its line feed, a longer line in several pieces.
  LineReader(int fd, size_t maxPiece);

  // False when the buffer could not be had.
  bool ok() const { return buffer_ != nullptr; }

  // The next piece (not terminated), or false at the end of the file or on a
  // read error.
  bool Next(const char** text, size_t* length);

 private:
  bool Refill();

  static constexpr size_t kCapacity = 64 * 1024;  // one pass, few reads
  int fd_;
  size_t maxPiece_;
  std::unique_ptr<char[]> buffer_;
  size_t start_ = 0;
  size_t end_ = 0;
  bool atEnd_ = false;
};

}  // namespace tunora

#endif

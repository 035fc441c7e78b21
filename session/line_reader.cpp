#include "session/line_reader.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace tunora {

LineReader::LineReader(int fd, size_t maxPiece)
    : fd_(fd), maxPiece_(std::min(maxPiece, kCapacity)), buffer_(new (std::nothrow) char[kCapacity]) {}

bool LineReader::Next(const char** text, size_t* length) {
  for (;;) {
    const char* begin = buffer_.get() + start_;
    size_t available = end_ - start_;
    size_t window = std::min(available, maxPiece_);
    if (const void* newline = memchr(begin, '\n', window)) {
      *length = static_cast<size_t>(static_cast<const char*>(newline) - begin) + 1;
    } else if (available >= maxPiece_ || (atEnd_ && available > 0)) {
      *length = window;
    } else if (atEnd_ || !Refill()) {
      return false;
    } else {
      continue;
    }
    *text = begin;
    start_ += *length;
    return true;
  }
}

// Moves the unread rest to the front and reads behind it. False on a read
// error; the end of the file only sets atEnd_.
bool LineReader::Refill() {
  size_t rest = end_ - start_;
  memmove(buffer_.get(), buffer_.get() + start_, rest);
  start_ = 0;
  end_ = rest;
  for (;;) {
    ssize_t got = read(fd_, buffer_.get() + end_, kCapacity - end_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) atEnd_ = true;
    end_ += static_cast<size_t>(got);
    return true;
  }
}

}  // namespace tunora

/*
 * Turns kernel random bytes into session ids. DrawSessionId fetches a batch through RandomBytes,
 * which falls back to /dev/urandom where getrandom does not exist, and passes each byte to
 * SessionIdChar, which maps or rejects it. Batches repeat until the id is full.
 */
#include "session/session_id.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "session/session_constants.h"

namespace tunora {
namespace {

// Never ':' (the record separator) nor '/'.
constexpr char kAlphabet[] = ".0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr unsigned kAlphabetSize = sizeof(kAlphabet) - 1;
static_assert(kAlphabetSize == 63, "id alphabet");

// Kernels before getrandom(2) still have /dev/urandom.
bool ReadUrandom(unsigned char* bytes, size_t count) {
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < count) {
    ssize_t got = read(fd, bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    // End of file or an error leaves done short of count, so the result is false.
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  int savedErrno = errno;
  close(fd);
  errno = savedErrno;
  return done == count;
}

bool RandomBytes(unsigned char* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t got = getrandom(bytes + done, count - done, 0);
    if (got < 0 && errno == EINTR) continue;
    // Only the part still unfilled is asked of the fallback.
    if (got < 0 && errno == ENOSYS) return ReadUrandom(bytes + done, count - done);
    if (got < 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

char SessionIdChar(unsigned char byte) {
  // Six bits cover the alphabet; the one value past it is drawn again, so no
  // character is favoured.
  unsigned value = byte & 0x3Fu;
  // 0x41 masks to 1 and gives '0'; 0xFF masks to 63, past the last index 62, and is rejected.
  return value < kAlphabetSize ? kAlphabet[value] : '\0';
}

bool DrawSessionId(char* id) {
  size_t filled = 0;
  while (filled < kSessionIdLength) {
    // 26 bytes for 13 characters: with one value in 64 rejected, a second batch is rarely needed.
    unsigned char bytes[kSessionIdLength * 2];
    if (!RandomBytes(bytes, sizeof bytes)) return false;
    for (unsigned char byte : bytes) {
      char letter = SessionIdChar(byte);
      if (letter != '\0' && filled < kSessionIdLength) id[filled++] = letter;
    }
  }
  id[kSessionIdLength] = '\0';
  return true;
}

}  // namespace tunora

#include "web/cgi/accounts/random_text.h"

#include <errno.h>
#include <sys/random.h>

#include <stdexcept>

namespace tunora_web {

std::string RandomBytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t done = 0; done < count;) {
    ssize_t got = getrandom(&bytes[done], count - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw std::runtime_error("the kernel's random source gives nothing");
    done += static_cast<size_t>(got);
  }
  return bytes;
}

std::string RandomHex(size_t count) { return Hex(RandomBytes(count)); }

}  // namespace tunora_web

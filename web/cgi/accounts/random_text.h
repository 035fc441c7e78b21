// Secrets and ids drawn from the kernel's random source (getrandom), never
// from a seeded generator.
#ifndef TUNORA_WEB_RANDOM_TEXT_H
#define TUNORA_WEB_RANDOM_TEXT_H

#include <stddef.h>

#include <string>

#include "web/cgi/frame/hex_text.h"

namespace tunora_web {

// count random bytes; throws std::runtime_error when the kernel gives none.
std::string RandomBytes(size_t count);

// count random bytes as lower-case hex.
std::string RandomHex(size_t count);

}  // namespace tunora_web

#endif

// Numbers inside ids that the platform takes as int.
#ifndef TUNORA_MEDIA_CLAMPED_NUMBER_H
#define TUNORA_MEDIA_CLAMPED_NUMBER_H

#include <limits.h>
#include <stdlib.h>

namespace tunora {

// The number as strtol reads it in base 10 where long is 32 bits, on every
// build: out of range values stop at the int limits instead of wrapping.
inline int ReadIntNumber(const char* text) {
  long long number = strtoll(text, nullptr, 10);
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}

}  // namespace tunora

#endif

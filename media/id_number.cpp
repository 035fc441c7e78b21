/*
 * Parses id text into 64 bits and range-checks it separately, so 4294967296 is refused, not
 * wrapped to 0.
 */
#include "media/id_number.h"

#include <stdint.h>
#include <stdlib.h>

namespace tunora {

long long ReadIdNumber(const char* text) { return strtoll(text, nullptr, 10); }

bool IsSongNumber(long long number) { return number > 0 && number <= static_cast<long long>(UINT32_MAX); }

}  // namespace tunora

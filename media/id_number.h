// Reading the number inside a media id.
#ifndef TUNORA_MEDIA_ID_NUMBER_H
#define TUNORA_MEDIA_ID_NUMBER_H

namespace tunora {

// Reads text as strtol does in base 10 (leading blanks and a sign allowed,
// stops at the first non-digit, no digits give 0), but always into 64 bits,
// so that 32-bit builds see the same numbers as 64-bit ones.
long long ReadIdNumber(const char* text);

// True when number names a possible song: above 0 and within 32 bits.
bool IsSongNumber(long long number);

}  // namespace tunora

#endif

// The regular expression of a session id, built from the header's alphabet
// and length, for the tests that find ids in cookies and records.
#ifndef TUNORA_TESTS_SESSION_ID_PATTERN_H
#define TUNORA_TESTS_SESSION_ID_PATTERN_H

#include <string>

#include "tunora_iphone.h"

namespace tunora_test {

// No character of the alphabet is special inside brackets.
inline std::string SessionIdPattern() {
  return std::string("[") + SZ_SESSION_ID_ALPHABET + "]{" + std::to_string(TUNORA_SESSION_ID_LENGTH) + "}";
}

}  // namespace tunora_test

#endif

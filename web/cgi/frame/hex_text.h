// Bytes as hex text and back: keys, ids and stored fields that must hold
// any byte yet stay one plain word.
#ifndef TUNORA_WEB_HEX_TEXT_H
#define TUNORA_WEB_HEX_TEXT_H

#include <string>

namespace tunora_web {

// Lower-case hex, two digits a byte.
std::string Hex(const std::string& bytes);
// The bytes of lower- or upper-case hex; false for anything else.
bool FromHex(const std::string& hex, std::string& bytes);

}  // namespace tunora_web

#endif

// Tag text as the database keeps it: valid UTF-8 in Unicode's composed form
// (NFC), without control characters, trimmed.
#ifndef TUNORA_SCANNER_NFC_TEXT_H
#define TUNORA_SCANNER_NFC_TEXT_H

#include <string>

namespace tunora_scanner {

// Invalid bytes become U+FFFD; line breaks and tabs are kept only when
// multiline (lyrics), else each becomes a space.
std::string NfcText(const std::string& text, bool multiline = false);

// Whether text is valid UTF-8 (a name that is not is not indexed).
bool IsUtf8(const std::string& text);

}  // namespace tunora_scanner

#endif

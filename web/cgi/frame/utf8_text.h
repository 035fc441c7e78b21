// UTF-8 as the programs take and give it: parameters must be valid UTF-8
// (no overlong forms, no surrogates, nothing past U+10FFFF), and every text
// that goes into an answer is made valid first, since song tags and file
// names come from the music library byte for byte.
#ifndef TUNORA_WEB_UTF8_TEXT_H
#define TUNORA_WEB_UTF8_TEXT_H

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

namespace tunora_web {

// The code points of text, or nothing when it is not valid UTF-8.
std::optional<std::vector<uint32_t>> DecodeUtf8(const std::string& text);

bool IsValidUtf8(const std::string& text);

// text with every invalid sequence replaced by U+FFFD.
std::string ValidUtf8(const std::string& text);

}  // namespace tunora_web

#endif

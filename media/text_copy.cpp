/*
 * Duplicates a text with its terminator into malloc memory, matching the free in FreeText.
 */
#include "media/text_copy.h"

#include <string.h>

namespace tunora {

TextCopy CopyText(const char* text) {
  size_t size = strlen(text) + 1;
  char* copy = static_cast<char*>(malloc(size));
  if (copy != nullptr) memcpy(copy, text, size);
  return TextCopy(copy);
}

}  // namespace tunora

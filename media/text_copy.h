// Private, heap-held copies of texts.
#ifndef TUNORA_MEDIA_TEXT_COPY_H
#define TUNORA_MEDIA_TEXT_COPY_H

#include <stdlib.h>

#include <memory>

namespace tunora {

struct FreeText {
  void operator()(char* text) const { free(text); }
};
using TextCopy = std::unique_ptr<char, FreeText>;

// A malloc'd copy of text, released with the holder; null when memory runs out.
TextCopy CopyText(const char* text);

}  // namespace tunora

#endif

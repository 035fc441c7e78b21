// A PNG of one colour at any size, made without an image library: its
// pixels compress to almost nothing, so a picture that claims tens of
// megapixels is a few hundred kilobytes, as one planted in a song would be.
#ifndef TUNORA_TESTS_WEB_FLAT_PNG_H
#define TUNORA_TESTS_WEB_FLAT_PNG_H

#include <string>

namespace tunora_test {

// width x height, 8-bit grey, every pixel black.
std::string FlatPng(unsigned width, unsigned height);

}  // namespace tunora_test

#endif

#include "web/cgi/covers/default_cover_bitmap.h"

#include <math.h>
#include <png.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tunora_web {
namespace {

// The SVG's own canvas: every shape below is in its units.
constexpr double kCanvas = 320;

struct Colour {
  double r, g, b;
};

constexpr Colour kTopLeft{0x3a, 0x4a, 0x5c}, kBottomRight{0x1d, 0x25, 0x30};
constexpr Colour kRecord{0x10, 0x15, 0x1b}, kGroove{0x2a, 0x33, 0x3e}, kLabel{0xe9, 0xa5, 0x5b};

Colour Mix(const Colour& under, const Colour& over, double cover) {
  return {under.r + (over.r - under.r) * cover, under.g + (over.g - under.g) * cover,
          under.b + (over.b - under.b) * cover};
}

// How much of a pixel (pixel: its width in canvas units) lies inside a
// shape whose edge is inside canvas units away (negative: outside).
double Coverage(double inside, double pixel) { return std::clamp(inside / pixel + 0.5, 0.0, 1.0); }

// A record on a quiet background, as the SVG draws it: the gradient, the
// disc, two grooves, the label and its hole, edges smoothed over a pixel.
Colour PixelAt(double x, double y, double pixel) {
  Colour colour = Mix(kTopLeft, kBottomRight, (x + y) / (2 * kCanvas));
  double d = hypot(x - kCanvas / 2, y - kCanvas / 2);
  colour = Mix(colour, kRecord, Coverage(96 - d, pixel));
  for (double groove : {80.0, 62.0}) colour = Mix(colour, kGroove, Coverage(1 - fabs(d - groove), pixel));
  colour = Mix(colour, kLabel, Coverage(30 - d, pixel));
  return Mix(colour, kRecord, Coverage(5 - d, pixel));
}

}  // namespace

Picture DefaultCoverBitmap(std::optional<unsigned> size) {
  unsigned side = std::clamp(size.value_or(static_cast<unsigned>(kCanvas)), kMinCoverSize, kMaxCoverSize);
  double pixel = kCanvas / side;
  std::vector<png_byte> pixels(static_cast<size_t>(side) * side * 3);
  for (unsigned row = 0; row < side; ++row) {
    for (unsigned column = 0; column < side; ++column) {
      Colour colour = PixelAt((column + 0.5) * pixel, (row + 0.5) * pixel, pixel);
      png_byte* at = &pixels[(static_cast<size_t>(row) * side + column) * 3];
      at[0] = static_cast<png_byte>(lround(colour.r));
      at[1] = static_cast<png_byte>(lround(colour.g));
      at[2] = static_cast<png_byte>(lround(colour.b));
    }
  }
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = side;
  image.height = side;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t length = 0;
  // Once to learn the length, once to write.
  if (!png_image_write_to_memory(&image, nullptr, &length, 0, pixels.data(), 0, nullptr))
    throw std::runtime_error(std::string("the default cover cannot be encoded: ") + image.message);
  std::string bytes(length, '\0');
  if (!png_image_write_to_memory(&image, &bytes[0], &length, 0, pixels.data(), 0, nullptr))
    throw std::runtime_error(std::string("the default cover cannot be encoded: ") + image.message);
  bytes.resize(length);
  return Picture{"image/png", bytes};
}

}  // namespace tunora_web

// The cover scaler module: GraphicsMagick's Magick++ behind one C entry.
// Only JPEG and PNG are decoded: the two formats covers come in, and the two
// coders the appliance's build carries.
#include <Magick++.h>
#include <stdlib.h>
#include <string.h>

#include "web/cgi/covers/cover_scaler_entry.h"
#include "web/cgi/covers/picture_type.h"

namespace tunora_web {
namespace {

// Larger pictures are refused before their pixels are decoded: a small
// file can claim an enormous image (a flat 8192x4096 PNG is a few hundred
// kilobytes and took 2.15 s and 314 MB to scale). 16 megapixels hold any
// real cover.
constexpr unsigned kMaxSide = 8192;
constexpr unsigned long kMaxPixels = 16UL * 1024 * 1024;
// Heap for one scale. A 16-megapixel PNG of any kind (grey, palette,
// interlaced, 16-bit RGBA) peaked at 145 to 192 MB: its pixels at 8 bytes
// each (16-bit quanta), a colour map's indexes, the coder's rows and the
// scaled copy. Pixels never go to a file (disk and map 0): in memory or not
// at all, so a picture that does not fit fails instead of filling a disk.
constexpr int64_t kMaxMemory = 16LL * static_cast<int64_t>(kMaxPixels);
constexpr unsigned kJpegQuality = 85;

void InitializeOnce() {
  static bool initialized = false;
  if (initialized) return;
  Magick::InitializeMagick(nullptr);
  // One CGI request, one thread: the machine serves other requests too.
  MagickLib::SetMagickResourceLimit(MagickLib::ThreadsResource, 1);
  MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, kMaxSide);
  MagickLib::SetMagickResourceLimit(MagickLib::HeightResource, kMaxSide);
  MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, kMaxPixels);
  MagickLib::SetMagickResourceLimit(MagickLib::MemoryResource, kMaxMemory);
  MagickLib::SetMagickResourceLimit(MagickLib::MapResource, 0);
  MagickLib::SetMagickResourceLimit(MagickLib::DiskResource, 0);
  initialized = true;
}

enum class Outcome { kScaled, kUndecodable, kNotNow };

Outcome ScalePicture(const std::string& bytes, unsigned size, TunoraCoverScaleGate gate, void* context,
                     std::string& scaled) {
  std::string type = ScalableType(bytes);
  if (type.empty() || size == 0) return Outcome::kUndecodable;
  // The coder is named, never guessed from the bytes, so no other coder runs.
  const std::string magick = type == "image/jpeg" ? "JPEG" : "PNG";
  InitializeOnce();
  try {
    Magick::Blob in(bytes.data(), bytes.size());
    Magick::Image header;
    header.ping(in);
    unsigned long columns = header.columns(), rows = header.rows();
    if (columns == 0 || rows == 0 || columns > kMaxSide || rows > kMaxSide || columns * rows > kMaxPixels)
      return Outcome::kUndecodable;
    // A picture that already fits goes as it is: enlarging it would send
    // more bytes and show nothing sharper than the browser's own scaling.
    if (columns <= size && rows <= size) {
      scaled = bytes;
      return Outcome::kScaled;
    }
    if (gate != nullptr && gate(context) != 1) return Outcome::kNotNow;

    Magick::Image image;
    image.quiet(true);
    // For JPEG the size lets the decoder read at a fraction of full scale.
    image.read(in, magick == "JPEG" ? Magick::Geometry(size, size) : Magick::Geometry(), magick);
    // Shrinks to fit the square, the aspect kept. Catmull-Rom, a
    // sharp cubic, in place of the default Lanczos: it needs no sin(), so the
    // appliance's CPU gives the very bytes of the build machine (Lanczos
    // weights differ in the last bit between the two libms), and qemu-user
    // 7.2 runs it (it rejects the instruction the target's glibc uses in sin).
    image.filterType(Magick::CatromFilter);
    image.resize(Magick::Geometry(size, size));
    image.strip();
    image.magick(magick);
    if (magick == "JPEG") image.quality(kJpegQuality);
    Magick::Blob out;
    image.write(&out);
    scaled.assign(static_cast<const char*>(out.data()), out.length());
    return Outcome::kScaled;
  } catch (const Magick::Warning&) {
    return Outcome::kUndecodable;
  } catch (const Magick::Exception&) {
    return Outcome::kUndecodable;
  }
}

}  // namespace
}  // namespace tunora_web

extern "C" int tunora_cover_scale(const char* bytes, size_t length, unsigned size, TunoraCoverScaleGate gate,
                                  void* context, char** out, size_t* outLength) {
  // No exception crosses a C entry.
  try {
    std::string scaled;
    switch (tunora_web::ScalePicture(std::string(bytes, length), size, gate, context, scaled)) {
      case tunora_web::Outcome::kScaled:
        break;
      case tunora_web::Outcome::kNotNow:
        return TUNORA_COVER_NOT_NOW;
      case tunora_web::Outcome::kUndecodable:
        return TUNORA_COVER_UNDECODABLE;
    }
    char* copy = static_cast<char*>(malloc(scaled.size() + 1));
    if (copy == nullptr) return TUNORA_COVER_UNDECODABLE;
    memcpy(copy, scaled.data(), scaled.size());
    *out = copy;
    *outLength = scaled.size();
    return TUNORA_COVER_SCALED;
  } catch (...) {
    return TUNORA_COVER_UNDECODABLE;
  }
}

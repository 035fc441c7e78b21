// The cover scaler module: GraphicsMagick's Magick++ behind one C entry.
// Only JPEG and PNG are decoded: the two formats covers come in, and the two
// coders the appliance's build carries.
#include <Magick++.h>
#include <stdlib.h>
#include <string.h>

#include <optional>

#include "web/cgi/covers/cover_scaler_entry.h"
#include "web/cgi/covers/picture_type.h"

namespace tunora_web {
namespace {

// Larger pictures are refused before their pixels are decoded: a small
// file can claim an enormous image.
constexpr unsigned kMaxSide = 8192;
constexpr unsigned long kMaxPixels = 32UL * 1024 * 1024;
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
  initialized = true;
}

std::optional<std::string> ScalePicture(const std::string& bytes, unsigned size) {
  std::string type = ScalableType(bytes);
  if (type.empty() || size == 0) return std::nullopt;
  // The coder is named, never guessed from the bytes, so no other coder runs.
  const std::string magick = type == "image/jpeg" ? "JPEG" : "PNG";
  InitializeOnce();
  try {
    Magick::Blob in(bytes.data(), bytes.size());
    Magick::Image header;
    header.ping(in);
    unsigned long columns = header.columns(), rows = header.rows();
    if (columns == 0 || rows == 0 || columns > kMaxSide || rows > kMaxSide || columns * rows > kMaxPixels)
      return std::nullopt;
    // A picture that already fits goes as it is: enlarging it would send
    // more bytes and show nothing sharper than the browser's own scaling.
    if (columns <= size && rows <= size) return bytes;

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
    return std::string(static_cast<const char*>(out.data()), out.length());
  } catch (const Magick::Warning&) {
    return std::nullopt;
  } catch (const Magick::Exception&) {
    return std::nullopt;
  }
}

}  // namespace
}  // namespace tunora_web

extern "C" int tunora_cover_scale(const char* bytes, size_t length, unsigned size, char** out,
                                  size_t* outLength) {
  // No exception crosses a C entry.
  try {
    std::optional<std::string> scaled = tunora_web::ScalePicture(std::string(bytes, length), size);
    if (!scaled) return 0;
    char* copy = static_cast<char*>(malloc(scaled->size() + 1));
    if (copy == nullptr) return 0;
    memcpy(copy, scaled->data(), scaled->size());
    *out = copy;
    *outLength = scaled->size();
    return 1;
  } catch (...) {
    return 0;
  }
}

// A cover picture scaled to fit a square, in its own format, by
// GraphicsMagick (Magick++). Only JPEG and PNG are decoded: the two
// formats covers come in, and the two coders the appliance's build carries.
#ifndef TUNORA_WEB_PICTURE_SCALING_H
#define TUNORA_WEB_PICTURE_SCALING_H

#include <optional>
#include <string>

namespace tunora_web {

// The picture's format by its first bytes: "image/jpeg", "image/png", or ""
// for anything this scaler does not decode.
std::string ScalableType(const std::string& bytes);

// bytes scaled so that the larger side is `size` pixels, the aspect kept,
// encoded in the same format; nothing when the picture is not a JPEG or PNG
// that decodes, or is too large to decode safely.
std::optional<std::string> ScalePicture(const std::string& bytes, unsigned size);

}  // namespace tunora_web

#endif

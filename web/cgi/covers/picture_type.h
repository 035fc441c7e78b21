// The picture formats the cover scaler decodes, known by their first bytes.
#ifndef TUNORA_WEB_PICTURE_TYPE_H
#define TUNORA_WEB_PICTURE_TYPE_H

#include <string>

namespace tunora_web {

// "image/jpeg", "image/png", or "" for anything the scaler does not decode.
std::string ScalableType(const std::string& bytes);

}  // namespace tunora_web

#endif

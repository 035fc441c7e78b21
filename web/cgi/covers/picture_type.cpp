#include "web/cgi/covers/picture_type.h"

namespace tunora_web {

std::string ScalableType(const std::string& bytes) {
  if (bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) return "image/jpeg";
  if (bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0) return "image/png";
  return "";
}

}  // namespace tunora_web

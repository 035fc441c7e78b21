#include "web/cgi/playlist_name.h"

#include "web/cgi/http_error.h"

namespace tunora_web {

void CheckPlaylistName(const std::string& name) {
  if (name.empty()) throw HttpError(400, "Give the playlist a name.");
  if (name.size() > 200) throw HttpError(400, "The name is too long (at most 200 bytes).");
  if (name[0] == '.' || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    throw HttpError(400, "A playlist name cannot start with '.' or hold '/' or '\\'.");
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) throw HttpError(400, "A playlist name cannot hold control characters.");
}

}  // namespace tunora_web

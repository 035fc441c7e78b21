#include "web/cgi/playlist_name.h"

#include "web/cgi/http_error.h"

namespace tunora_web {

std::string PlaylistNameProblem(const std::string& name) {
  if (name.empty()) return "Give the playlist a name.";
  if (name.size() > kMaxPlaylistName)
    return "The name is too long (at most " + std::to_string(kMaxPlaylistName) + " bytes).";
  if (name[0] == '.' || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    return "A playlist name cannot start with '.' or hold '/' or '\\'.";
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return "A playlist name cannot hold control characters.";
  return "";
}

void CheckPlaylistName(const std::string& name) {
  std::string problem = PlaylistNameProblem(name);
  if (!problem.empty()) throw HttpError(400, problem);
}

}  // namespace tunora_web

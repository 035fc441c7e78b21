// The names a playlist may carry. A name becomes a file name in a playlist
// folder and a label on the page: creation and rename refuse the same names,
// and the listing leaves out files whose names would be refused.
#ifndef TUNORA_WEB_PLAYLIST_NAME_H
#define TUNORA_WEB_PLAYLIST_NAME_H

#include <string>

namespace tunora_web {

// Longest name, in bytes.
constexpr size_t kMaxPlaylistName = 200;

// Why name cannot be a playlist's name, or "" when it can.
std::string PlaylistNameProblem(const std::string& name);

// 400 with that reason.
void CheckPlaylistName(const std::string& name);

}  // namespace tunora_web

#endif

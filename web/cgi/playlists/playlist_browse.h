// browse.cgi?by=playlists: the user's personal playlists and the shared
// ones as groups, and with value=V the entries of one, each with its place
// in the file and whether it plays.
#ifndef TUNORA_WEB_PLAYLIST_BROWSE_H
#define TUNORA_WEB_PLAYLIST_BROWSE_H

#include <json/value.h>
#include <stdint.h>

#include <optional>
#include <string>

namespace tunora_web {

constexpr char kPlaylistsList[] = "playlists";

struct PlaylistListing {
  uint64_t total = 0;
  Json::Value items{Json::arrayValue};
  // With a value: whether the user may take out and move its songs, rename
  // and delete it (PlaylistFile::MayRemove), so the page offers only that.
  std::optional<bool> editable;
};

// One page of the list; each group says whether it is editable too. 400 for
// a value naming no playlist, 403 for another user's personal one.
PlaylistListing BrowsePlaylists(const std::string& user, bool administrator,
                                const std::optional<std::string>& value, uint32_t offset, uint32_t limit);

}  // namespace tunora_web

#endif

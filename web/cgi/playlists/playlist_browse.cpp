#include "web/cgi/playlists/playlist_browse.h"

#include "web/cgi/catalog/catalog_items.h"
#include "web/cgi/playlists/playlist_files.h"
#include "web/cgi/songs/song_file.h"

namespace tunora_web {
namespace {

Json::Value PlaylistGroup(const PlaylistSummary& playlist, bool editable) {
  Json::Value json;
  json["kind"] = "group";
  json["label"] = playlist.id.name;
  json["value"] = playlist.id.Value();
  json["count"] = static_cast<Json::UInt64>(playlist.count);
  json["shared"] = playlist.id.shared();
  json["editable"] = editable;
  return json;
}

// An entry plays only as a song of the user's own libraries; of anything
// else the file names (another user's song, a file outside the libraries)
// nothing is shown, not even its path or title.
Json::Value Entry(const std::string& user, const _PLAYLIST_REC& record, size_t index) {
  Json::Value json;
  json["kind"] = "song";
  json["index"] = static_cast<Json::UInt64>(index);
  std::optional<SongFile> song = OpenPlaylistEntry(user, record);
  if (!song) {
    json["available"] = false;
    json["title"] = "Not available";
    return json;
  }
  const _PLAYLIST_REC& found = song->record();
  std::string owner = song->library() == SongLibrary::kPersonal ? user : "";
  json["available"] = true;
  json["id"] = song->SongId();
  json["title"] = found.szTitle;
  json["artist"] = found.szArtist;
  json["album"] = found.szAlbum;
  json["duration"] = found.ulDuration;
  json["cover"] = CoverAddressOf(owner, found.ulID);
  return json;
}

}  // namespace

PlaylistListing BrowsePlaylists(const std::string& user, bool administrator,
                                const std::optional<std::string>& value, uint32_t offset, uint32_t limit) {
  PlaylistListing listing;
  if (!value) {
    std::vector<PlaylistSummary> playlists = ListPlaylists(user);
    listing.total = playlists.size();
    std::optional<PlaylistCreators> creators;
    for (size_t i = offset; i < playlists.size() && i - offset < limit; ++i) {
      const PlaylistId& id = playlists[i].id;
      if (id.shared() && !creators) creators = PlaylistCreators::Load();
      listing.items.append(
          PlaylistGroup(playlists[i], !id.shared() || creators->Allows(id.name, user, administrator)));
    }
    return listing;
  }
  PlaylistFile playlist(user, *value, administrator);
  listing.editable = playlist.MayRemove();
  PlaylistEntries entries = playlist.ReadResolved();
  listing.total = entries.size();
  // Only the page's entries are checked: each check asks the database.
  for (size_t i = offset; i < entries.size() && i - offset < limit; ++i)
    listing.items.append(Entry(user, *entries[i], i));
  return listing;
}

}  // namespace tunora_web

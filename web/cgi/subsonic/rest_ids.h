// The ids of the REST API: stable strings the apps keep between syncs.
//
// A song is its media id as the page has it ("12", "PersonalLibrary_12");
// an album ("al-" and the hex of its name, "-" and the hex of its artist),
// and an artist ("ar-" and the hex of its name) name what they stand for, so
// the same thing keeps its id while the library grows; a playlist is "pl-"
// and its lasting number (playlist_numbers.h), which a rename keeps (an id
// of the form given before, "pl-" and the hex of the page's playlist value,
// is still read); a station is "st-" and the hex of its station id. Nothing is looked up here: whether the
// user may see what an id names is decided where it is resolved.
#ifndef TUNORA_WEB_REST_IDS_H
#define TUNORA_WEB_REST_IDS_H

#include <stdint.h>

#include <optional>
#include <string>

namespace tunora_web {

enum class RestIdKind { kSong, kAlbum, kArtist, kPlaylist, kStation };

struct RestId {
  RestIdKind kind = RestIdKind::kSong;
  std::string name;       // album, artist, station id; a playlist value of the earlier form
  std::string artist;     // an album's
  std::string owner;      // a song's library: "" shared, else the personal library's user
  uint32_t number = 0;    // a song's number in its library; a playlist's lasting number
  bool personal = false;  // a song of the personal library
};

std::string SongRestId(bool personal, uint32_t number);
std::string AlbumRestId(const std::string& name, const std::string& artist);
std::string ArtistRestId(const std::string& name);
std::string PlaylistRestId(uint64_t number);
std::string StationRestId(const std::string& station);

// The id text parsed, or nothing when it is of no form above.
std::optional<RestId> ParseRestId(const std::string& text);

// The media id a song's rest id stands for ("12", "PersonalLibrary_12").
std::string MediaIdOfSong(const RestId& id);

}  // namespace tunora_web

#endif

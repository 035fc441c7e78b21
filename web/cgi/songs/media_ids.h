// The media ids a phone may send, checked before any of them reaches the
// library: a shared song number, "PersonalLibrary_" and a number, a radio
// station of a list ("inetradio_favorite 0"), or a playlist entry ("PLSID"
// and six more fields). Nothing else, so no text of the client's can act
// as a path or a second id.
#ifndef TUNORA_WEB_MEDIA_IDS_H
#define TUNORA_WEB_MEDIA_IDS_H

#include <string>
#include <vector>

namespace tunora_web {

enum class MediaKind { kSharedSong, kPersonalSong, kStation, kPlaylistEntry, kInvalid };

MediaKind KindOfMediaId(const std::string& id);

// A SHOUTcast genre as a station id carries it ("inetradio_genre_Jazz 1"):
// 1 to 64 letters, digits and '-', so it holds no underscore, space or path.
bool IsStationGenre(const std::string& genre);

// Splits the client's list where the library would (host/id_list.h); an
// empty text gives no ids.
std::vector<std::string> SplitIdList(const std::string& list);

}  // namespace tunora_web

#endif

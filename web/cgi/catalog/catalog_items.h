// The items of the phone's lists as browse.cgi and search.cgi answer them:
// songs (with the id queue.cgi takes and the cover address) and groups.
#ifndef TUNORA_WEB_CATALOG_ITEMS_H
#define TUNORA_WEB_CATALOG_ITEMS_H

#include <json/value.h>
#include <stdint.h>

#include <string>

#include "web/cgi/catalog/music_catalog.h"

namespace tunora_web {

// The media id queue.cgi takes for a song: "12", or "PersonalLibrary_5".
std::string MediaIdOf(const std::string& owner, uint32_t id);

// The cover address of a song relative to the web folder, as the library
// writes it, with "?library=personal" for a personal song.
std::string CoverAddressOf(const std::string& owner, uint32_t id);

// {"kind":"song","id","title","artist","album","duration","cover"}, and "disc"
// and "discs" (the disc's number and how many) when the song's tags give them.
Json::Value SongItem(const CatalogSong& song);

// {"kind":"group","label","value","count"}
Json::Value GroupItem(const std::string& label, const std::string& value, uint32_t count);

// The same with "cover": the cover of the group's song that stands for it.
Json::Value CoveredGroupItem(const std::string& label, const SongGroup& group);

// An album is a name and an album artist, as the API has it. A group's value
// carries both, the artist after a unit separator, which tags do not use.
constexpr char kAlbumArtistMark = '\x1f';
std::string AlbumValue(const CatalogAlbum& album);
// An album's covered group item, with its "artist".
Json::Value AlbumGroupItem(const CatalogAlbum& album);

}  // namespace tunora_web

#endif

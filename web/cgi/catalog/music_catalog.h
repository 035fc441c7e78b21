// What the phone browses and searches: the songs of the shared library and
// of the user's personal library, and the radio station lists, read from the
// music database on the host's side (the library resolves ids, it lists
// nothing). Songs come a page at a time from the database's own queries.
#ifndef TUNORA_WEB_MUSIC_CATALOG_H
#define TUNORA_WEB_MUSIC_CATALOG_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tunora_sim/admin.h"

namespace tunora_web {

// The libraries the user may play: the shared one, and the personal one
// when it is enabled. Throws std::runtime_error when the database cannot be read.
tunora_sim::CatalogScope CatalogScopeOf(const std::string& user);

// The media id queue.cgi takes for a song: "12", or "PersonalLibrary_5".
std::string MediaIdOf(const std::string& owner, uint32_t id);

// The cover address of a song relative to the web folder, as the library
// writes it, with "?library=personal" for a personal song.
std::string CoverAddressOf(const std::string& owner, uint32_t id);

struct CatalogStation {
  std::string id;  // "inetradio_favorite 0", "inetradio_genre_Jazz 1"
  std::string title;
  uint32_t bitrate = 0;
};

// "favorite", "userdefined" or "genre:<name>".
std::vector<CatalogStation> CatalogStations(const std::string& list);

// The SHOUTcast genres that have stations (and a name a station id can carry).
std::vector<std::string> CatalogGenres();

}  // namespace tunora_web

#endif

// What the phone browses: the songs of the shared library and of the user's
// personal library, and the radio station lists, read from the music
// database on the host's side (the library resolves ids, it lists nothing).
#ifndef TUNORA_WEB_MUSIC_CATALOG_H
#define TUNORA_WEB_MUSIC_CATALOG_H

#include <stdint.h>

#include <string>
#include <vector>

namespace tunora_web {

struct CatalogSong {
  std::string id;  // the media id: "12", or "PersonalLibrary_5"
  std::string title, artist, album, genre, composer;
  std::string folder;       // "shared/<folder below the library>" or "personal/<...>"
  std::string folderLabel;  // the folder as a person reads it
  uint32_t duration = 0, track = 0;
  int64_t added = 0;  // when the file arrived (its modification time)
};

struct CatalogStation {
  std::string id;  // "inetradio_favorite 0", "inetradio_genre_Jazz 1"
  std::string title;
  uint32_t bitrate = 0;
};

// The songs the user may play; throws std::runtime_error when the database
// cannot be read.
std::vector<CatalogSong> CatalogSongs(const std::string& user);

// "favorite", "userdefined" or "genre:<name>".
std::vector<CatalogStation> CatalogStations(const std::string& list);

// The SHOUTcast genres that have stations (and a name a station id can carry).
std::vector<std::string> CatalogGenres();

}  // namespace tunora_web

#endif

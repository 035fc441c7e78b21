// What the phone browses and searches, as the front end asks the appliance
// for it: the songs of the shared library and of the user's personal library
// a page at a time, their groups, a search, and the radio station lists.
// The library resolves ids; it lists nothing, so these reads go to the
// appliance's music database.
//
// This header is the front end's own: it names no type of any platform. The
// build links one implementation of it, the library named by
// TUNORA_WEB_CATALOG (web/cgi/CMakeLists.txt): the stand-in's
// (sim/web_catalog.cpp) here, the appliance's music database in a build for
// the appliance. Every function throws std::runtime_error when the database
// cannot be read.
#ifndef TUNORA_WEB_MUSIC_CATALOG_H
#define TUNORA_WEB_MUSIC_CATALOG_H

#include <stdint.h>

#include <string>
#include <vector>

namespace tunora_web {

// The libraries one user may play: the shared one, and the personal one of
// personalOwner when that is not empty.
struct CatalogScope {
  std::string personalOwner;
};

// The scope of a user: the personal library only when it is enabled for them.
CatalogScope CatalogScopeOf(const std::string& user);

struct CatalogSong {
  std::string owner;  // "" for a shared song, else the personal library's user
  uint32_t id = 0;    // the song's number in its library
  std::string title, artist, album, genre, composer;
  std::string folder;  // below its library's folder; "" for a file at its top
  uint32_t duration = 0, track = 0;
};

// The fields songs are grouped by. A folder group is one folder of one
// library: its owner says which.
enum class SongField { kAlbum, kArtist, kComposer, kGenre, kFolder };

struct SongGroup {
  std::string value;  // the field's text, "" for songs without one
  std::string owner;  // kFolder only
  uint32_t count = 0;
  // One song of the group, for its cover; coverId 0 when there is none.
  std::string coverOwner;
  uint32_t coverId = 0;
};

template <typename Row>
struct CatalogPage {
  uint64_t total = 0;  // rows in the whole list
  std::vector<Row> rows;
};

// Every song, by title, artist, library and id.
CatalogPage<CatalogSong> CatalogSongs(const CatalogScope& scope, uint32_t offset, uint32_t limit);
// The songs of one group (owner: kFolder only), by album, track, title.
CatalogPage<CatalogSong> CatalogSongsOf(const CatalogScope& scope, SongField field, const std::string& value,
                                        const std::string& owner, uint32_t offset, uint32_t limit);
// The groups of a field, by value (folders: personal ones first).
CatalogPage<SongGroup> CatalogGroups(const CatalogScope& scope, SongField field, uint32_t offset,
                                     uint32_t limit);
// Albums by their newest song's arrival, newest first.
CatalogPage<SongGroup> CatalogLatestAlbums(const CatalogScope& scope, uint32_t offset, uint32_t limit);
// Up to count different songs drawn at random; total is the number of songs.
CatalogPage<CatalogSong> CatalogRandomSongs(const CatalogScope& scope, uint32_t count);

struct CatalogMatches {
  std::vector<CatalogSong> songs;  // text in title, artist, album or composer; by title
  std::vector<SongGroup> albums;   // text in the album's name; by name
  std::vector<SongGroup> artists;  // text in the artist's name; by name
};
// Case- and accent-insensitive substring search, at most limit rows a list.
CatalogMatches SearchCatalog(const CatalogScope& scope, const std::string& text, uint32_t limit);

struct CatalogStation {
  std::string id;  // the media id: "inetradio_favorite 0", "inetradio_genre_Jazz 1"
  std::string title;
  uint32_t bitrate = 0;
};

// One station list, in its order: "favorite", "userdefined" or "genre:<name>".
std::vector<CatalogStation> CatalogStations(const std::string& list);

// The names of the SHOUTcast genres that have stations, sorted.
std::vector<std::string> CatalogGenres();

}  // namespace tunora_web

#endif

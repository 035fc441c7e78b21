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

#include <optional>
#include <string>
#include <vector>

#include "host/catalog_records.h"

namespace tunora_web {

using tunora_host::AlbumArtistOf;
using tunora_host::AlbumOrder;
using tunora_host::AlbumQuery;
using tunora_host::CatalogAlbum;
using tunora_host::CatalogArtist;
using tunora_host::CatalogGenre;
using tunora_host::CatalogMatches;
using tunora_host::CatalogPage;
using tunora_host::CatalogScope;
using tunora_host::CatalogSong;
using tunora_host::SongField;
using tunora_host::SongGroup;

// The scope of a user: the personal library only when it is enabled for them.
CatalogScope CatalogScopeOf(const std::string& user);

// Changes whenever anything these reads answer may have changed (songs,
// their groups, a user's scope): answers kept under one version are
// answers of that version.
std::string CatalogVersion();

// --- songs and their groups -------------------------------------------------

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

// Case- and accent-insensitive substring search, at most limit rows a list.
CatalogMatches SearchCatalog(const CatalogScope& scope, const std::string& text, uint32_t limit);

// One song of the scope by its library ("" shared, else the personal
// library's owner) and id; nothing when the scope does not hold it.
std::optional<CatalogSong> CatalogFindSong(const CatalogScope& scope, const std::string& owner, uint32_t id);

// --- albums, artists and genres ---------------------------------------------

// A page of albums. kRandom draws limit different albums (offset unused).
CatalogPage<CatalogAlbum> CatalogAlbums(const CatalogScope& scope, const AlbumQuery& query, uint32_t offset,
                                        uint32_t limit);
std::optional<CatalogAlbum> CatalogFindAlbum(const CatalogScope& scope, const std::string& name,
                                             const std::string& artist);
// The albums of one name (one per artist), by artist.
std::vector<CatalogAlbum> CatalogAlbumsNamed(const CatalogScope& scope, const std::string& name);
// An album's songs by track, title, library and id.
std::vector<CatalogSong> CatalogAlbumSongs(const CatalogScope& scope, const std::string& name,
                                           const std::string& artist);

// Every artist by name, with its numbers of songs and albums.
std::vector<CatalogArtist> CatalogArtists(const CatalogScope& scope);
std::optional<CatalogArtist> CatalogFindArtist(const CatalogScope& scope, const std::string& name);
// An artist's albums, by name.
std::vector<CatalogAlbum> CatalogArtistAlbums(const CatalogScope& scope, const std::string& artist);

// The genres of the scope's songs, by name.
std::vector<CatalogGenre> CatalogSongGenres(const CatalogScope& scope);

// --- users ------------------------------------------------------------------

struct CatalogUser {
  bool administrator = false;
  bool personalLibrary = false;  // the personal library is enabled
};
// What the front end needs to know of an account; nothing for an unknown name.
std::optional<CatalogUser> CatalogFindUser(const std::string& name);

// --- internet radio -----------------------------------------------------------

struct CatalogStation {
  std::string id;  // the media id: "inetradio_favorite 0", "inetradio_genre_Jazz 1"
  std::string title;
  std::string url;  // as the list holds it, unchecked; "" when it holds none
  uint32_t bitrate = 0;
};

// One station list, in its order: "favorite", "userdefined" or "genre:<name>".
// A station the list holds in a broken form keeps its place (and its id),
// empty.
std::vector<CatalogStation> CatalogStations(const std::string& list);

// The names of the SHOUTcast genres that have stations, sorted.
std::vector<std::string> CatalogGenres();

}  // namespace tunora_web

#endif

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

namespace tunora_web {

// The libraries one user may play: the shared one, and the personal one of
// personalOwner when that is not empty.
struct CatalogScope {
  std::string personalOwner;
};

// The scope of a user: the personal library only when it is enabled for them.
CatalogScope CatalogScopeOf(const std::string& user);

// --- songs and their groups -------------------------------------------------

struct CatalogSong {
  std::string owner;  // "" for a shared song, else the personal library's user
  uint32_t id = 0;    // the song's number in its library
  std::string title, artist, album, genre, composer;
  std::string folder;  // below its library's folder; "" for a file at its top
  uint32_t duration = 0, track = 0;
  uint32_t year = 0, bitrate = 0;  // bitrate in kbit/s
  int64_t fileSize = 0;
  int64_t added = 0;  // the file's modification time when it was added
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

// One song of the scope by its library ("" shared, else the personal
// library's owner) and id; nothing when the scope does not hold it.
std::optional<CatalogSong> CatalogFindSong(const CatalogScope& scope, const std::string& owner, uint32_t id);

// --- albums, artists and genres ---------------------------------------------

// An album is the songs of one album name by one artist (the songs carry no
// album artist): a compilation is an album per artist. Names are compared as
// stored.
struct CatalogAlbum {
  std::string name, artist;
  uint32_t songs = 0;
  uint32_t duration = 0;   // seconds, all its songs
  uint32_t year = 0;       // the latest year of its songs
  std::string genre;       // the genre of its first song
  int64_t newest = 0;      // its newest song's arrival
  std::string coverOwner;  // its first song (shared ones first, then by id), for the cover
  uint32_t coverId = 0;
};

enum class AlbumOrder { kByName, kByArtist, kNewest, kRandom, kByYear, kByGenre };

struct AlbumQuery {
  AlbumOrder order = AlbumOrder::kByName;
  uint32_t fromYear = 0, toYear = 0;  // kByYear; from above to lists the newest first
  std::string genre;                  // kByGenre
};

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

struct CatalogArtist {
  std::string name;
  uint32_t songs = 0, albums = 0;
};
// Every artist by name, with its numbers of songs and albums.
std::vector<CatalogArtist> CatalogArtists(const CatalogScope& scope);
std::optional<CatalogArtist> CatalogFindArtist(const CatalogScope& scope, const std::string& name);
// An artist's albums, by name.
std::vector<CatalogAlbum> CatalogArtistAlbums(const CatalogScope& scope, const std::string& artist);

struct CatalogGenre {
  std::string name;
  uint32_t songs = 0, albums = 0;
};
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

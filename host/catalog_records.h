// The records of the music catalogue, declared once for both of its sides:
// the front end's catalogue reads (web/cgi/catalog/music_catalog.h) and the
// stand-in appliance that answers them (tunora_sim/admin.h). Plain data
// only, naming no type of any platform.
#ifndef TUNORA_HOST_CATALOG_RECORDS_H
#define TUNORA_HOST_CATALOG_RECORDS_H

#include <stdint.h>

#include <string>
#include <vector>

namespace tunora_host {

// The libraries one user may play: the shared one, and the personal one of
// personalOwner when that is not empty.
struct CatalogScope {
  std::string personalOwner;  // "" lists the shared library only
};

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
  // One song of the group (the lowest id of the first library holding one),
  // for its cover; coverId 0 when there is none.
  std::string coverOwner;
  uint32_t coverId = 0;
};

template <typename Row>
struct CatalogPage {
  uint64_t total = 0;  // rows in the whole list
  std::vector<Row> rows;
};

struct CatalogMatches {
  std::vector<CatalogSong> songs;  // text in title, artist, album or composer; by title
  std::vector<SongGroup> albums;   // text in the album's name; by name
  std::vector<SongGroup> artists;  // text in the artist's name; by name
};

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

struct CatalogArtist {
  std::string name;
  uint32_t songs = 0, albums = 0;
};

struct CatalogGenre {
  std::string name;
  uint32_t songs = 0, albums = 0;
};

}  // namespace tunora_host

#endif

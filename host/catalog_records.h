// The records of the music catalogue, declared once for both of its sides:
// the front end's catalogue reads (web/cgi/catalog/music_catalog.h) and the
// stand-in appliance that answers them (tunora_sim/admin.h). Plain data
// only, naming no type of any platform.
#ifndef TUNORA_HOST_CATALOG_RECORDS_H
#define TUNORA_HOST_CATALOG_RECORDS_H

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

namespace tunora_host {

// Who a compilation without an album artist is listed under.
constexpr char kVariousArtists[] = "Various Artists";

// The libraries one user may play: the shared one, and the personal one of
// personalOwner when that is not empty.
struct CatalogScope {
  std::string personalOwner;  // "" lists the shared library only
};

// The ReplayGain of a song as its tags give it; each value may be missing.
struct ReplayGain {
  std::optional<double> trackGain, trackPeak;  // dB; peak as a fraction of full scale
  std::optional<double> albumGain, albumPeak;
};

// What a song's file says of it: its tags, its format and the file itself.
// The stand-in takes songs in this form (tunora_sim::SongSpec) and the
// catalogue lists them in it (CatalogSong).
struct SongDetails {
  std::string title, artist, album, composer;
  std::string albumArtist;  // as tagged; "" when the file names none
  std::string genre;        // the first genre
  // Every genre, the first one first; the stand-in fills it from genre when
  // it is given empty.
  std::vector<std::string> genres;
  uint32_t track = 0, trackTotal = 0, disc = 0, discTotal = 0;  // 0: not tagged
  uint32_t year = 0;
  bool compilation = false;
  std::string lyrics;        // unsynchronised text, "" when none
  std::string syncedLyrics;  // synchronised, as LRC text ("[mm:ss.xx]line"), "" when none
  ReplayGain replayGain;
  // The format.
  std::string suffix;       // the file name's extension, lower case ("flac")
  std::string contentType;  // "audio/flac"; "" when unknown
  uint32_t duration = 0;    // seconds; taken from durationMs when 0
  uint32_t durationMs = 0;  // 0: duration * 1000
  uint32_t bitrate = 0;     // kbit/s
  uint32_t sampleRate = 0;  // Hz
  uint32_t channels = 0;
  // The file.
  int64_t fileSize = 0;
  int64_t mtimeNs = 0;       // its modification time, ns since the epoch
  std::string relativePath;  // below the music folder a scan read it from; "" for a song not scanned
  bool embeddedPicture = false;
  std::string folderPicture;  // the picture file of its folder (full path), "" when none
};

struct CatalogSong : SongDetails {
  std::string owner;   // "" for a shared song, else the personal library's user
  uint32_t id = 0;     // the song's number in its library
  std::string folder;  // below its library's folder; "" for a file at its top
  int64_t added = 0;   // the file's modification time (s) when the song was first added
};

// The artist an album of the song is listed under: its album artist, else
// "Various Artists" for a compilation, else its own artist.
inline std::string AlbumArtistOf(const SongDetails& song) {
  if (!song.albumArtist.empty()) return song.albumArtist;
  if (song.compilation) return kVariousArtists;
  return song.artist;
}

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

// An album is the songs of one album name by one album artist
// (AlbumArtistOf): a compilation is one album, and so are all the discs of
// an album. Names are compared as stored.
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

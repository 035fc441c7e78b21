// Songs of a scanned music folder, one line each, for the tests that see
// them grouped into albums by album artist: their path below the folder,
// their names, and where they sit on their album.
#ifndef TUNORA_TEST_ALBUM_SONGS_H
#define TUNORA_TEST_ALBUM_SONGS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tunora_sim/admin.h"

namespace tunora_test {

struct AlbumSong {
  const char* path;  // below the music folder
  const char* title;
  const char* artist;
  const char* album;
  const char* albumArtist;  // "" when the file names none
  bool compilation;
  uint32_t disc, discs, track;
};

// What a scan of folder would write for songs.
inline std::vector<tunora_sim::SongSpec> ScannedAlbumSongs(const std::string& folder,
                                                           const std::vector<AlbumSong>& songs) {
  std::vector<tunora_sim::SongSpec> specs;
  for (const AlbumSong& given : songs) {
    tunora_sim::SongSpec song;
    song.path = folder + "/" + given.path;
    song.relativePath = given.path;
    song.title = given.title;
    song.artist = given.artist;
    song.album = given.album;
    song.albumArtist = given.albumArtist;
    song.compilation = given.compilation;
    song.disc = given.disc;
    song.discTotal = given.discs;
    song.track = given.track;
    specs.push_back(song);
  }
  return specs;
}

}  // namespace tunora_test

#endif

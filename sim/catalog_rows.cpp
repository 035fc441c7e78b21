#include "catalog_rows.h"

namespace tunora_sim::detail {

const char kListedColumns[] =
    "songs.library, songs.id, songs.title, songs.artist, songs.album, songs.genre, songs.composer, "
    "songs.folder, songs.duration, songs.track, songs.year, songs.bitrate, songs.file_size, songs.added";

CatalogSong Listed(const Statement& row, int first) {
  CatalogSong song;
  song.owner = row.Text(first);
  song.id = static_cast<uint32_t>(row.Int(first + 1));
  song.title = row.Text(first + 2);
  song.artist = row.Text(first + 3);
  song.album = row.Text(first + 4);
  song.genre = row.Text(first + 5);
  song.composer = row.Text(first + 6);
  song.folder = row.Text(first + 7);
  song.duration = static_cast<uint32_t>(row.Int(first + 8));
  song.track = static_cast<uint32_t>(row.Int(first + 9));
  song.year = static_cast<uint32_t>(row.Int(first + 10));
  song.bitrate = static_cast<uint32_t>(row.Int(first + 11));
  song.fileSize = row.Int(first + 12);
  song.added = row.Int(first + 13);
  return song;
}

}  // namespace tunora_sim::detail

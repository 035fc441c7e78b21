// Records the music library hands out: each one zero-filled calloc block.
#ifndef TUNORA_SIM_RECORDS_H
#define TUNORA_SIM_RECORDS_H

#include <stddef.h>
#include <stdio.h>

#include <string>

#include "database.h"
#include "platform/playlist_rec.h"

namespace tunora_sim::detail {

inline _PLAYLIST_REC* NewRecord() { return static_cast<_PLAYLIST_REC*>(calloc(1, sizeof(_PLAYLIST_REC))); }

// Bounded copy into a record field, always terminated.
template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
  snprintf(field, N, "%s", text.c_str());
}

void FreeRecords(_PLAYLIST_REC* list);

// The song columns, in the order FillSongRecord reads them.
constexpr char kSongColumns[] =
    "songs.id, songs.path, songs.title, songs.artist, songs.album, songs.genre, songs.duration, songs.track, "
    "songs.year, songs.bitrate, songs.sample_rate, songs.file_size";

// Fills record from a row whose first columns are kSongColumns; the file's
// times come from the file when it exists.
void FillSongRecord(const Statement& row, _PLAYLIST_REC* record);

}  // namespace tunora_sim::detail

#endif

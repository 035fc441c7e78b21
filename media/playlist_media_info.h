// Single entries of playlists as playable records.
#ifndef TUNORA_MEDIA_PLAYLIST_MEDIA_INFO_H
#define TUNORA_MEDIA_PLAYLIST_MEDIA_INFO_H

#include "platform/playlist_rec.h"

// Fills the body of record (its pNext stays) with a copy of the one playlist
// entry that a playlist-entry id names: seven fields joined by
// "_VANOPLSSPTR_" (tag, playlist number or name, personal number, "yes" for
// personal, two parser numbers, 0-based entry position). False after a
// failure; the record's content then does not matter.
bool GetPlaylistMediaInfo(const char* userName, const char* playlistId, _PLAYLIST_REC* record);

#endif

// What an app reads of a song's file format: its suffix and content type
// as stored, its bit rate, sampling rate and channels as the scan found
// them, and the MP3 it is re-encoded to when it asks for a format or a
// lower rate (only for a song this build can decode and that is no MP3).
#ifndef TUNORA_WEB_REST_SONG_FORMAT_H
#define TUNORA_WEB_REST_SONG_FORMAT_H

#include "host/catalog_records.h"
#include "web/cgi/subsonic/rest_node.h"

namespace tunora_web {

void FillSongFormat(RestNode& node, const tunora_host::SongDetails& song);

}  // namespace tunora_web

#endif

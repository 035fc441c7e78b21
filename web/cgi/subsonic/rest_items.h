// The catalogue's songs, albums and artists as the API's elements.
#ifndef TUNORA_WEB_REST_ITEMS_H
#define TUNORA_WEB_REST_ITEMS_H

#include <stdint.h>

#include <string>

#include "web/cgi/catalog/music_catalog.h"
#include "web/cgi/subsonic/rest_node.h"

namespace tunora_web {
class ListeningMarks;
}

namespace tunora_web {

// A time as ISO 8601 in UTC, with milliseconds ("2026-12-31T20:00:00.000Z"):
// some apps' parsers (Amperfy's) read no date without them.
std::string IsoTime(int64_t seconds);

// Each with what the listening store holds for it (marks).

// A song ("child"): its media id, its album as parent, type and size.
void FillSong(RestNode& node, const CatalogSong& song, ListeningMarks& marks);
// An album (AlbumID3); its cover is its first song's.
void FillAlbum(RestNode& node, const CatalogAlbum& album, ListeningMarks& marks);
// An artist (ArtistID3); its cover is asked by its own id.
void FillArtist(RestNode& node, const CatalogArtist& artist, ListeningMarks& marks);

// The label apps show for an empty name.
std::string AlbumName(const std::string& name);
std::string ArtistName(const std::string& name);

}  // namespace tunora_web

#endif

// getLyricsBySongId (the songLyrics extension): the lyrics embedded in the
// song's file, read through its checked descriptor; none is an empty list.
#include "web/cgi/songs/lyrics.h"
#include "web/cgi/songs/song_file.h"
#include "web/cgi/subsonic/rest_endpoints.h"
#include "web/cgi/subsonic/rest_lookup.h"

namespace tunora_web {

void GetLyricsBySongId(const RestCall& call, RestNode& response) {
  RestId id = RestIdOf(call.Required("id"), RestIdKind::kSong);
  CatalogSong song = FindRestSong(ScopeOf(call), call.user(), id);
  std::optional<SongFile> file = OpenSongFile(call.user(), MediaIdOfSong(id));
  if (!file) throw RestError(kRestNotFound, "There is no such song in your music.");
  Lyrics lyrics = ReadLyrics(file->fd());
  RestNode& list = response.Child("lyricsList");
  list.List("structuredLyrics");
  if (lyrics.lines.empty()) return;
  RestNode& structured = list.Add("structuredLyrics");
  // "xxx" is the tag's own word for a language not given.
  structured.Set("displayArtist", song.artist)
      .Set("displayTitle", song.title)
      .Set("lang", lyrics.language.empty() ? "xxx" : lyrics.language)
      .Set("synced", lyrics.synced);
  structured.List("line");
  for (const LyricLine& line : lyrics.lines) {
    RestNode& node = structured.Add("line");
    if (lyrics.synced && line.startMs) node.Set("start", static_cast<Json::Int64>(*line.startMs));
    node.SetText(line.text);
  }
}

}  // namespace tunora_web

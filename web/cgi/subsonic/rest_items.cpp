#include "web/cgi/subsonic/rest_items.h"

#include <time.h>

#include "web/cgi/subsonic/rest_ids.h"
#include "web/cgi/subsonic/rest_marks.h"
#include "web/cgi/subsonic/rest_song_format.h"

namespace tunora_web {

std::string IsoTime(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm utc;
  gmtime_r(&t, &utc);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  return text;
}

std::string AlbumName(const std::string& name) { return name.empty() ? "Unknown album" : name; }
std::string ArtistName(const std::string& name) { return name.empty() ? "Unknown artist" : name; }

void FillSong(RestNode& node, const CatalogSong& song, ListeningMarks& marks) {
  std::string id = SongRestId(!song.owner.empty(), song.id);
  std::string albumArtist = AlbumArtistOf(song);
  std::string album = AlbumRestId(song.album, albumArtist);
  node.Set("id", id)
      .Set("parent", album)
      .Set("isDir", false)
      .Set("title", song.title)
      .Set("album", AlbumName(song.album))
      .Set("artist", ArtistName(song.artist));
  if (song.track != 0) node.Set("track", song.track);
  // Apps split an album into its discs by this.
  if (song.disc != 0) node.Set("discNumber", song.disc);
  if (song.year != 0) node.Set("year", song.year);
  if (!song.genre.empty()) node.Set("genre", song.genre);
  node.Set("coverArt", id)
      .Set("size", static_cast<Json::Int64>(song.fileSize))
      .Set("duration", song.duration);
  FillSongFormat(node, song);
  node.Set("isVideo", false)
      .Set("created", IsoTime(song.added))
      .Set("albumId", album)
      .Set("type", "music")
      .Set("mediaType", "song")
      .Set("displayAlbumArtist", ArtistName(albumArtist));
  // The artists the catalogue lists are albums' artists: a track artist of
  // someone else's album (a guest, a compilation's) has no id to give.
  if (song.artist == albumArtist) node.Set("artistId", ArtistRestId(song.artist));
  for (const std::string& genre : song.genres) node.Add("genres").Set("name", genre);
  const tunora_host::ReplayGain& gain = song.replayGain;
  if (gain.trackGain || gain.trackPeak || gain.albumGain || gain.albumPeak) {
    RestNode& replayGain = node.Child("replayGain");
    if (gain.trackGain) replayGain.Set("trackGain", *gain.trackGain);
    if (gain.trackPeak) replayGain.Set("trackPeak", *gain.trackPeak);
    if (gain.albumGain) replayGain.Set("albumGain", *gain.albumGain);
    if (gain.albumPeak) replayGain.Set("albumPeak", *gain.albumPeak);
  }
  marks.Mark(node, ItemKind::kSong, id);
}

void FillAlbum(RestNode& node, const CatalogAlbum& album, ListeningMarks& marks) {
  node.Set("id", AlbumRestId(album.name, album.artist))
      .Set("name", AlbumName(album.name))
      .Set("artist", ArtistName(album.artist))
      .Set("artistId", ArtistRestId(album.artist));
  if (album.coverId != 0) node.Set("coverArt", SongRestId(!album.coverOwner.empty(), album.coverId));
  node.Set("songCount", album.songs).Set("duration", album.duration).Set("created", IsoTime(album.newest));
  if (album.year != 0) node.Set("year", album.year);
  if (!album.genre.empty()) node.Set("genre", album.genre);
  marks.Mark(node, ItemKind::kAlbum, AlbumRestId(album.name, album.artist));
}

void FillArtist(RestNode& node, const CatalogArtist& artist, ListeningMarks& marks) {
  std::string id = ArtistRestId(artist.name);
  node.Set("id", id)
      .Set("name", ArtistName(artist.name))
      .Set("coverArt", id)
      .Set("albumCount", artist.albums);
  marks.Mark(node, ItemKind::kArtist, id);
}

}  // namespace tunora_web

// Browsing by artist and album: getIndexes and getMusicDirectory (the
// folder-style calls, over the same artists and albums), getArtists,
// getArtist, getAlbum, getSong and getGenres.
#include <time.h>

#include "web/cgi/subsonic/rest_endpoints.h"
#include "web/cgi/subsonic/rest_items.h"
#include "web/cgi/subsonic/rest_lookup.h"
#include "web/cgi/subsonic/rest_marks.h"

namespace tunora_web {
namespace {

// The index letter of a name: its first ASCII letter in upper case, "#"
// for anything else.
std::string IndexOf(const std::string& name) {
  if (name.empty()) return "#";
  char c = name[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return std::string(1, c);
  return "#";
}

// The artists under their index letters, in the catalogue's order within each.
template <typename Fill>
void ArtistIndex(const std::vector<CatalogArtist>& artists, RestNode& list, Fill fill) {
  list.Set("ignoredArticles", "");
  list.List("index");
  std::vector<std::string> letters;
  for (const CatalogArtist& artist : artists) {
    std::string letter = IndexOf(artist.name);
    bool known = false;
    for (const std::string& seen : letters) known = known || seen == letter;
    if (!known) letters.push_back(letter);
  }
  std::sort(letters.begin(), letters.end());
  for (const std::string& letter : letters) {
    RestNode& index = list.Add("index");
    index.Set("name", letter);
    for (const CatalogArtist& artist : artists)
      if (IndexOf(artist.name) == letter) fill(index.Add("artist"), artist);
  }
}

}  // namespace

void GetIndexes(const RestCall& call, RestNode& response) {
  CatalogScope scope = ScopeOf(call);
  RestNode& indexes = response.Child("indexes");
  ArtistIndex(CatalogArtists(scope), indexes, [](RestNode& node, const CatalogArtist& artist) {
    node.Set("id", ArtistRestId(artist.name)).Set("name", ArtistName(artist.name));
  });
  // The newest song's arrival: apps compare it to skip a sync of nothing new.
  AlbumQuery newest;
  newest.order = AlbumOrder::kNewest;
  CatalogPage<CatalogAlbum> latest = CatalogAlbums(scope, newest, 0, 1);
  int64_t changed = latest.rows.empty() ? 0 : latest.rows.front().newest;
  indexes.Set("lastModified", static_cast<Json::Int64>(changed) * 1000);
}

void GetArtists(const RestCall& call, RestNode& response) {
  ListeningMarks marks(call.user());
  ArtistIndex(CatalogArtists(ScopeOf(call)), response.Child("artists"),
              [&marks](RestNode& node, const CatalogArtist& artist) { FillArtist(node, artist, marks); });
}

// An artist's directory holds its albums, an album's its songs.
void GetMusicDirectory(const RestCall& call, RestNode& response) {
  ListeningMarks marks(call.user());
  CatalogScope scope = ScopeOf(call);
  std::optional<RestId> id = ParseRestId(call.Required("id"));
  RestNode& directory = response.Child("directory");
  if (id && id->kind == RestIdKind::kArtist) {
    CatalogArtist artist = FindRestArtist(scope, *id);
    directory.Set("id", ArtistRestId(artist.name)).Set("name", ArtistName(artist.name));
    directory.List("child");
    for (const CatalogAlbum& album : CatalogArtistAlbums(scope, artist.name)) {
      RestNode& child = directory.Add("child");
      child.Set("id", AlbumRestId(album.name, album.artist))
          .Set("parent", ArtistRestId(artist.name))
          .Set("isDir", true)
          .Set("title", AlbumName(album.name))
          .Set("album", AlbumName(album.name))
          .Set("artist", ArtistName(album.artist));
      if (album.year != 0) child.Set("year", album.year);
      if (album.coverId != 0) child.Set("coverArt", SongRestId(!album.coverOwner.empty(), album.coverId));
      child.Set("created", IsoTime(album.newest));
    }
    return;
  }
  if (!id || id->kind != RestIdKind::kAlbum) throw RestError(kRestNotFound, "There is no such folder.");
  CatalogAlbum album = FindRestAlbum(scope, *id);
  directory.Set("id", AlbumRestId(album.name, album.artist))
      .Set("parent", ArtistRestId(album.artist))
      .Set("name", AlbumName(album.name));
  directory.List("child");
  for (const CatalogSong& song : CatalogAlbumSongs(scope, album.name, album.artist))
    FillSong(directory.Add("child"), song, marks);
}

void GetGenres(const RestCall& call, RestNode& response) {
  RestNode& genres = response.Child("genres");
  genres.List("genre");
  for (const CatalogGenre& genre : CatalogSongGenres(ScopeOf(call))) {
    if (genre.name.empty()) continue;
    genres.Add("genre").Set("songCount", genre.songs).Set("albumCount", genre.albums).SetText(genre.name);
  }
}

void GetArtist(const RestCall& call, RestNode& response) {
  ListeningMarks marks(call.user());
  CatalogScope scope = ScopeOf(call);
  CatalogArtist artist = FindRestArtist(scope, RestIdOf(call.Required("id"), RestIdKind::kArtist));
  RestNode& node = response.Child("artist");
  FillArtist(node, artist, marks);
  node.List("album");
  for (const CatalogAlbum& album : CatalogArtistAlbums(scope, artist.name))
    FillAlbum(node.Add("album"), album, marks);
}

void GetAlbum(const RestCall& call, RestNode& response) {
  ListeningMarks marks(call.user());
  CatalogScope scope = ScopeOf(call);
  CatalogAlbum album = FindRestAlbum(scope, RestIdOf(call.Required("id"), RestIdKind::kAlbum));
  RestNode& node = response.Child("album");
  FillAlbum(node, album, marks);
  node.List("song");
  for (const CatalogSong& song : CatalogAlbumSongs(scope, album.name, album.artist))
    FillSong(node.Add("song"), song, marks);
}

void GetSong(const RestCall& call, RestNode& response) {
  ListeningMarks marks(call.user());
  CatalogScope scope = ScopeOf(call);
  FillSong(response.Child("song"),
           FindRestSong(scope, call.user(), RestIdOf(call.Required("id"), RestIdKind::kSong)), marks);
}

}  // namespace tunora_web

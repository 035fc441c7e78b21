// Lists and search: getAlbumList2, getRandomSongs and search3. An app's
// first sync pages through getAlbumList2 and search3 with an empty query,
// so every page is a page the database answers.
#include <algorithm>
#include <random>
#include <set>

#include "web/cgi/subsonic/rest_endpoints.h"
#include "web/cgi/subsonic/rest_items.h"
#include "web/cgi/subsonic/rest_lookup.h"
#include "web/cgi/subsonic/rest_marks.h"

namespace tunora_web {
namespace {

// The most a list call answers at once, as the protocol allows.
constexpr int64_t kMaxListSize = 500;
constexpr int64_t kMaxOffset = 1000000;
// The most matches of a text search3 looks through for its pages.
constexpr uint32_t kMaxSearchDepth = 2000;

// Any whole number is taken, cut into range: the apps send what they
// like ("size=1000"), and an empty page is no error.
int64_t Clamped(const RestCall& call, const std::string& name, int64_t fallback, int64_t high) {
  int64_t value = call.Number(name, fallback, -kMaxOffset, kMaxOffset * 1000);
  return std::clamp<int64_t>(value, 0, high);
}

void CheckMusicFolder(const RestCall& call) {
  std::optional<std::string> folder = call.Param("musicFolderId");
  if (folder && *folder != "1") throw RestError(kRestNotFound, "There is no such music folder.");
}

AlbumQuery AlbumQueryOf(const RestCall& call, const std::string& type) {
  AlbumQuery query;
  if (type == "alphabeticalByName") {
    query.order = AlbumOrder::kByName;
  } else if (type == "alphabeticalByArtist") {
    query.order = AlbumOrder::kByArtist;
  } else if (type == "newest") {
    query.order = AlbumOrder::kNewest;
  } else if (type == "random") {
    query.order = AlbumOrder::kRandom;
  } else if (type == "byYear") {
    query.order = AlbumOrder::kByYear;
    call.Required("fromYear");
    call.Required("toYear");
    query.fromYear = static_cast<uint32_t>(call.Number("fromYear", 0, 0, 9999));
    query.toYear = static_cast<uint32_t>(call.Number("toYear", 0, 0, 9999));
  } else if (type == "byGenre") {
    query.order = AlbumOrder::kByGenre;
    query.genre = call.Required("genre");
  } else {
    throw RestError(kRestGeneric, "Unknown list type \"" + type.substr(0, 40) + "\".");
  }
  return query;
}

}  // namespace

void GetAlbumList2(const RestCall& call, RestNode& response) {
  ListeningMarks marks(call.user());
  std::string type = call.Required("type");
  int64_t size = Clamped(call, "size", 10, kMaxListSize);
  int64_t offset = Clamped(call, "offset", 0, kMaxOffset);
  CheckMusicFolder(call);
  RestNode& list = response.Child("albumList2");
  list.List("album");
  CatalogScope scope = ScopeOf(call);
  if (type == "frequent" || type == "recent" || type == "starred") {
    for (const CatalogAlbum& album : ListenedAlbums(call.user(), scope, type, static_cast<uint32_t>(offset),
                                                    static_cast<uint32_t>(size), marks))
      FillAlbum(list.Add("album"), album, marks);
    return;
  }
  AlbumQuery query = AlbumQueryOf(call, type);
  if (size == 0) return;
  CatalogPage<CatalogAlbum> page =
      CatalogAlbums(scope, query, static_cast<uint32_t>(offset), static_cast<uint32_t>(size));
  for (const CatalogAlbum& album : page.rows) FillAlbum(list.Add("album"), album, marks);
}

// Different songs at random; with a genre or years, drawn among those.
void GetRandomSongs(const RestCall& call, RestNode& response) {
  ListeningMarks marks(call.user());
  int64_t size = Clamped(call, "size", 10, kMaxListSize);
  std::optional<std::string> genre = call.Param("genre");
  int64_t fromYear = call.Number("fromYear", 0, 0, 9999), toYear = call.Number("toYear", 9999, 0, 9999);
  CheckMusicFolder(call);
  RestNode& list = response.Child("randomSongs");
  list.List("song");
  CatalogScope scope = ScopeOf(call);
  auto fits = [&](const CatalogSong& song) {
    return (!call.Param("fromYear") && !call.Param("toYear")) ||
           (song.year >= fromYear && song.year <= toYear);
  };
  std::vector<CatalogSong> songs;
  if (genre) {
    // One page of the genre's songs at a random place, shuffled.
    CatalogPage<CatalogSong> count = CatalogSongsOf(scope, SongField::kGenre, *genre, "", 0, 0);
    std::mt19937_64 random(std::random_device{}());
    uint64_t start = count.total > static_cast<uint64_t>(size)
                         ? std::uniform_int_distribution<uint64_t>(0, count.total - size)(random)
                         : 0;
    songs = CatalogSongsOf(scope, SongField::kGenre, *genre, "", static_cast<uint32_t>(start),
                           static_cast<uint32_t>(size))
                .rows;
    std::shuffle(songs.begin(), songs.end(), random);
  } else if (size > 0) {
    songs = CatalogRandomSongs(scope, static_cast<uint32_t>(size)).rows;
  }
  for (const CatalogSong& song : songs)
    if (fits(song)) FillSong(list.Add("song"), song, marks);
}

namespace {

struct Window {
  uint32_t offset, count;
};

Window WindowOf(const RestCall& call, const char* count, const char* offset) {
  return Window{static_cast<uint32_t>(Clamped(call, offset, 0, kMaxOffset)),
                static_cast<uint32_t>(Clamped(call, count, 20, kMaxListSize))};
}

// Everything, a page of each list: what sync clients ask with an empty query.
void ListEverything(const CatalogScope& scope, ListeningMarks& marks, const Window& artists,
                    const Window& albums, const Window& songs, RestNode& result) {
  if (artists.count > 0) {
    std::vector<CatalogArtist> all = CatalogArtists(scope);
    for (size_t i = artists.offset; i < all.size() && i - artists.offset < artists.count; ++i)
      FillArtist(result.Add("artist"), all[i], marks);
  }
  if (albums.count > 0)
    for (const CatalogAlbum& album : CatalogAlbums(scope, {}, albums.offset, albums.count).rows)
      FillAlbum(result.Add("album"), album, marks);
  if (songs.count > 0)
    for (const CatalogSong& song : CatalogSongs(scope, songs.offset, songs.count).rows)
      FillSong(result.Add("song"), song, marks);
}

}  // namespace

void Search3(const RestCall& call, RestNode& response) {
  ListeningMarks marks(call.user());
  std::string query = call.Param("query").value_or("");
  // Some apps send the empty query quoted.
  if (query == "\"\"") query.clear();
  if (query.size() > 200) throw RestError(kRestGeneric, "The query is longer than 200 bytes.");
  Window artists = WindowOf(call, "artistCount", "artistOffset");
  Window albums = WindowOf(call, "albumCount", "albumOffset");
  Window songs = WindowOf(call, "songCount", "songOffset");
  CheckMusicFolder(call);
  RestNode& result = response.Child("searchResult3");
  result.List("artist");
  result.List("album");
  result.List("song");
  CatalogScope scope = ScopeOf(call);
  if (query.empty()) {
    ListEverything(scope, marks, artists, albums, songs, result);
    return;
  }
  // The search takes its first matches: pages past kMaxSearchDepth of them are empty.
  uint32_t most = std::min<uint32_t>(
      kMaxSearchDepth,
      std::max({artists.offset + artists.count, albums.offset + albums.count, songs.offset + songs.count}));
  CatalogMatches matches = SearchCatalog(scope, query, most);
  for (size_t i = artists.offset; i < matches.artists.size() && i - artists.offset < artists.count; ++i) {
    std::optional<CatalogArtist> artist = CatalogFindArtist(scope, matches.artists[i].value);
    if (artist) FillArtist(result.Add("artist"), *artist, marks);
  }
  // A name of several artists' albums is an album of each.
  std::vector<CatalogAlbum> found;
  for (const SongGroup& name : matches.albums) {
    for (CatalogAlbum& album : CatalogAlbumsNamed(scope, name.value)) found.push_back(album);
    if (found.size() >= albums.offset + albums.count) break;
  }
  for (size_t i = albums.offset; i < found.size() && i - albums.offset < albums.count; ++i)
    FillAlbum(result.Add("album"), found[i], marks);
  for (size_t i = songs.offset; i < matches.songs.size() && i - songs.offset < songs.count; ++i)
    FillSong(result.Add("song"), matches.songs[i], marks);
}

}  // namespace tunora_web

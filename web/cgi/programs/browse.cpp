// GET browse.cgi?by=ID[&value=TEXT][&offset=N][&limit=N]: the lists behind
// the root menu's and the radio menu's entries, a page at a time. Without a
// value a grouped way in (albums, artists, ...) lists its groups; with one,
// the songs of that group. Song lists and groups are pages the database
// answers; the short station lists are paged here.
#include <algorithm>
#include <ctime>

#include "web/cgi/catalog/catalog_items.h"
#include "web/cgi/catalog/music_catalog.h"
#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/listening/listening_store.h"
#include "web/cgi/playlists/playlist_browse.h"
#include "web/cgi/session/session_check.h"
#include "web/cgi/songs/media_ids.h"

namespace tunora_web {
namespace {

constexpr int kDefaultLimit = 50;
constexpr int kMaxLimit = 200;

struct Page {
  uint32_t offset = 0, limit = kDefaultLimit;
};

struct Listing {
  uint64_t total = 0;
  Json::Value items{Json::arrayValue};
  std::optional<bool> editable;  // of one playlist
};

Listing SongListing(const CatalogPage<CatalogSong>& songs) {
  Listing listing;
  listing.total = songs.total;
  for (const CatalogSong& song : songs.rows) listing.items.append(SongItem(song));
  return listing;
}

// A list made whole in the program (stations, an album's songs), cut to the page.
template <typename Row>
CatalogPage<Row> Cut(const std::vector<Row>& all, const Page& page) {
  CatalogPage<Row> cut;
  cut.total = all.size();
  for (size_t i = page.offset; i < all.size() && i < static_cast<size_t>(page.offset) + page.limit; ++i)
    cut.rows.push_back(all[i]);
  return cut;
}

Listing Slice(const std::vector<Json::Value>& all, const Page& page) {
  CatalogPage<Json::Value> cut = Cut(all, page);
  Listing listing;
  listing.total = cut.total;
  for (const Json::Value& item : cut.rows) listing.items.append(item);
  return listing;
}

struct Grouping {
  SongField field;
  const char* unknown;  // the label of the group of songs without the field
  bool covers;          // album and artist groups show a cover
};

// "shared/<folder>" or "personal/<folder>": the folder groups' values.
struct FolderValue {
  std::string owner, folder;
};

FolderValue ParseFolderValue(const CatalogScope& scope, const std::string& value) {
  if (value.rfind("shared/", 0) == 0) return {"", value.substr(7)};
  if (value.rfind("personal/", 0) == 0 && !scope.personalOwner.empty())
    return {scope.personalOwner, value.substr(9)};
  throw HttpError(400, "There is no such group in your music.");
}

Json::Value FolderItem(const SongGroup& group) {
  bool personal = !group.owner.empty();
  std::string label = group.value.empty() ? (personal ? "My music" : "Music") : group.value;
  if (personal && !group.value.empty()) label = "My music/" + group.value;
  return GroupItem(label, (personal ? "personal/" : "shared/") + group.value, group.count);
}

Listing Groups(const CatalogPage<SongGroup>& groups, const Grouping& grouping) {
  Listing listing;
  listing.total = groups.total;
  for (const SongGroup& group : groups.rows) {
    std::string label = group.value.empty() ? grouping.unknown : group.value;
    if (grouping.field == SongField::kFolder)
      listing.items.append(FolderItem(group));
    else
      listing.items.append(grouping.covers ? CoveredGroupItem(label, group)
                                           : GroupItem(label, group.value, group.count));
  }
  return listing;
}

Listing Grouped(const CatalogScope& scope, const std::optional<std::string>& value, const Page& page,
                const Grouping& grouping) {
  if (!value) return Groups(CatalogGroups(scope, grouping.field, page.offset, page.limit), grouping);
  FolderValue folder{"", *value};
  if (grouping.field == SongField::kFolder) folder = ParseFolderValue(scope, *value);
  Listing listing = SongListing(
      CatalogSongsOf(scope, grouping.field, folder.folder, folder.owner, page.offset, page.limit));
  // A value names one of the groups listed; anything else is no request of the page's.
  if (listing.total == 0) throw HttpError(400, "There is no such group in your music.");
  return listing;
}

Listing Albums(const CatalogPage<CatalogAlbum>& albums) {
  Listing listing;
  listing.total = albums.total;
  for (const CatalogAlbum& album : albums.rows) listing.items.append(AlbumGroupItem(album));
  return listing;
}

// An older link's value, the album's name alone, still finds the album when
// only one has that name, and otherwise the songs of every album of it (as
// search matches).
Listing AlbumSongs(const CatalogScope& scope, const std::string& value, const Page& page) {
  std::vector<CatalogSong> songs;
  size_t mark = value.rfind(kAlbumArtistMark);
  if (mark != std::string::npos)
    songs = CatalogAlbumSongs(scope, value.substr(0, mark), value.substr(mark + 1));
  if (songs.empty()) {
    std::vector<CatalogAlbum> named = CatalogAlbumsNamed(scope, value);
    if (named.size() != 1) return Grouped(scope, value, page, {SongField::kAlbum, "", true});
    songs = CatalogAlbumSongs(scope, named[0].name, named[0].artist);
  }
  return SongListing(Cut(songs, page));
}

Listing AlbumListing(const CatalogScope& scope, const std::optional<std::string>& value, const Page& page,
                     AlbumOrder order) {
  if (value) return AlbumSongs(scope, *value, page);
  AlbumQuery query;
  query.order = order;
  return Albums(CatalogAlbums(scope, query, page.offset, page.limit));
}

// "Newest" as listeners mean it: the latest releases, this year's first,
// then each year before (the albums without a year last).
AlbumQuery NewestReleases() {
  time_t now = time(nullptr);
  tm parts{};
  gmtime_r(&now, &parts);
  AlbumQuery query;
  query.order = AlbumOrder::kByYear;
  query.fromYear = static_cast<uint32_t>(parts.tm_year + 1900);
  query.toYear = 0;
  return query;
}

// The user's most played albums; one no longer in the library is left out
// of its page, so a page may be short of the limit while the total stays.
Listing MostPlayedAlbums(const std::string& user, const CatalogScope& scope, const Page& page) {
  AlbumPlaysPage plays = ListeningStore::Open().FrequentAlbums(user, page.offset, page.limit);
  CatalogPage<CatalogAlbum> albums;
  albums.total = static_cast<uint64_t>(plays.total);
  for (const AlbumPlays& played : plays.items)
    if (std::optional<CatalogAlbum> album = CatalogFindAlbum(scope, played.album, played.artist))
      albums.rows.push_back(*album);
  return Albums(albums);
}

// The home screen's album lists; their values open an album as the album list's do.
Listing HomeAlbums(const std::string& by, const std::string& user, const CatalogScope& scope,
                   const std::optional<std::string>& value, const Page& page) {
  if (value) return AlbumSongs(scope, *value, page);
  if (by == "musiclib_albums_frequent") return MostPlayedAlbums(user, scope, page);
  AlbumQuery query;
  if (by == "musiclib_albums_year")
    query = NewestReleases();
  else if (by == "musiclib_albums_random")
    query.order = AlbumOrder::kRandom;
  else
    throw HttpError(400, "Unknown list \"" + by.substr(0, 60) + "\".");
  return Albums(CatalogAlbums(scope, query, page.offset, page.limit));
}

std::vector<Json::Value> Stations(const std::string& list) {
  std::vector<Json::Value> items;
  for (const CatalogStation& station : CatalogStations(list)) {
    Json::Value json;
    json["kind"] = "station";
    json["id"] = station.id;
    json["title"] = station.title;
    json["bitrate"] = station.bitrate;
    items.push_back(json);
  }
  return items;
}

// The genres with stations whose name a station id can carry.
std::vector<std::string> StationGenres() {
  std::vector<std::string> genres;
  for (const std::string& genre : CatalogGenres())
    if (IsStationGenre(genre)) genres.push_back(genre);
  return genres;
}

std::vector<Json::Value> Genres() {
  std::vector<Json::Value> items;
  for (const std::string& genre : StationGenres()) {
    uint32_t count = static_cast<uint32_t>(CatalogStations("genre:" + genre).size());
    items.push_back(GroupItem(genre, genre, count));
  }
  return items;
}

Listing Items(const std::string& by, const std::optional<std::string>& value, const SessionUser& session,
              const Page& page) {
  const std::string& user = session.name;
  if (by.rfind("musiclib_", 0) == 0) {
    CatalogScope scope = CatalogScopeOf(user);
    if (by == "musiclib_music_all") return SongListing(CatalogSongs(scope, page.offset, page.limit));
    if (by == "musiclib_music_file") return Grouped(scope, value, page, {SongField::kFolder, "Music", false});
    if (by == "musiclib_music_album") return AlbumListing(scope, value, page, AlbumOrder::kByName);
    if (by == "musiclib_music_aa")
      return Grouped(scope, value, page, {SongField::kArtist, "Unknown artist", true});
    if (by == "musiclib_music_ca")
      return Grouped(scope, value, page, {SongField::kComposer, "Unknown composer", false});
    if (by == "musiclib_music_genre")
      return Grouped(scope, value, page, {SongField::kGenre, "Unknown genre", false});
    if (by == "musiclib_music_latestalbum") return AlbumListing(scope, value, page, AlbumOrder::kNewest);
    if (by.rfind("musiclib_albums_", 0) == 0) return HomeAlbums(by, user, scope, value, page);
    // A fresh draw on every page: the page asks for one page of it.
    if (by == "musiclib_random") return SongListing(CatalogRandomSongs(scope, page.limit));
  }
  if (by == kPlaylistsList) {
    PlaylistListing playlists = BrowsePlaylists(user, session.administrator, value, page.offset, page.limit);
    return {playlists.total, playlists.items, playlists.editable};
  }
  if (by == "inetradio_sc") {
    if (!value) return Slice(Genres(), page);
    std::vector<std::string> genres = StationGenres();
    if (std::find(genres.begin(), genres.end(), *value) == genres.end())
      throw HttpError(400, "There is no such genre of stations.");
    return Slice(Stations("genre:" + *value), page);
  }
  if (by == "inetradio_userdefined") return Slice(Stations("userdefined"), page);
  if (by == "inetradio_favorite") return Slice(Stations("favorite"), page);
  throw HttpError(400, "Unknown list \"" + by.substr(0, 60) + "\".");
}

void Browse(const Request& request) {
  RequireMethod(request, "GET");
  RequireNoPathInfo(request);
  SessionUser user = RequireSession(request);
  std::string by = request.RequiredParam("by");
  std::optional<std::string> value = request.Param("value");
  if (value && value->size() > 1024) throw HttpError(400, "The value is too long.");
  Page page;
  page.offset = static_cast<uint32_t>(NumberParam(request, "offset", 0, 0, 1000000));
  page.limit = static_cast<uint32_t>(NumberParam(request, "limit", kDefaultLimit, 1, kMaxLimit));

  Listing listing = Items(by, value, user, page);
  Json::Value body;
  body["by"] = by;
  body["value"] = value ? Json::Value(*value) : Json::Value();
  body["offset"] = page.offset;
  body["limit"] = page.limit;
  body["total"] = static_cast<Json::UInt64>(listing.total);
  body["items"] = listing.items;
  if (listing.editable) body["editable"] = *listing.editable;
  WriteJson(200, body);
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Browse); }

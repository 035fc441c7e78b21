// The web front end's catalogue reads (web/cgi/catalog/music_catalog.h)
// answered by the stand-in: its admin interface reads the same database the
// platform's music services answer from.
#include "web/cgi/catalog/music_catalog.h"

#include <json/reader.h>
#include <json/value.h>

#include <set>
#include <sstream>

#include "tunora_sim/admin.h"

namespace tunora_web {
namespace {

tunora_sim::CatalogScope SimScope(const CatalogScope& scope) {
  tunora_sim::CatalogScope sim;
  sim.personalOwner = scope.personalOwner;
  return sim;
}

tunora_sim::SongField SimField(SongField field) {
  switch (field) {
    case SongField::kAlbum:
      return tunora_sim::SongField::kAlbum;
    case SongField::kArtist:
      return tunora_sim::SongField::kArtist;
    case SongField::kComposer:
      return tunora_sim::SongField::kComposer;
    case SongField::kGenre:
      return tunora_sim::SongField::kGenre;
    case SongField::kFolder:
      return tunora_sim::SongField::kFolder;
  }
  return tunora_sim::SongField::kAlbum;
}

CatalogSong Song(const tunora_sim::ListedSong& listed) {
  CatalogSong song;
  song.owner = listed.owner;
  song.id = listed.id;
  song.title = listed.title;
  song.artist = listed.artist;
  song.album = listed.album;
  song.genre = listed.genre;
  song.composer = listed.composer;
  song.folder = listed.folder;
  song.duration = listed.duration;
  song.track = listed.track;
  song.year = listed.year;
  song.bitrate = listed.bitrate;
  song.fileSize = listed.fileSize;
  song.added = listed.added;
  return song;
}

CatalogAlbum Album(const tunora_sim::CatalogAlbum& listed) {
  CatalogAlbum album;
  album.name = listed.name;
  album.artist = listed.artist;
  album.songs = listed.songs;
  album.duration = listed.duration;
  album.year = listed.year;
  album.genre = listed.genre;
  album.newest = listed.newest;
  album.coverOwner = listed.coverOwner;
  album.coverId = listed.coverId;
  return album;
}

CatalogArtist Artist(const tunora_sim::CatalogArtist& listed) {
  CatalogArtist artist;
  artist.name = listed.name;
  artist.songs = listed.songs;
  artist.albums = listed.albums;
  return artist;
}

CatalogGenre Genre(const tunora_sim::CatalogGenre& listed) {
  CatalogGenre genre;
  genre.name = listed.name;
  genre.songs = listed.songs;
  genre.albums = listed.albums;
  return genre;
}

tunora_sim::AlbumOrder SimOrder(AlbumOrder order) {
  switch (order) {
    case AlbumOrder::kByName:
      return tunora_sim::AlbumOrder::kByName;
    case AlbumOrder::kByArtist:
      return tunora_sim::AlbumOrder::kByArtist;
    case AlbumOrder::kNewest:
      return tunora_sim::AlbumOrder::kNewest;
    case AlbumOrder::kRandom:
      return tunora_sim::AlbumOrder::kRandom;
    case AlbumOrder::kByYear:
      return tunora_sim::AlbumOrder::kByYear;
    case AlbumOrder::kByGenre:
      return tunora_sim::AlbumOrder::kByGenre;
  }
  return tunora_sim::AlbumOrder::kByName;
}

// Each row of a stand-in list in the front end's form.
template <typename Row, typename SimRow>
std::vector<Row> Each(const std::vector<SimRow>& rows, Row (*convert)(const SimRow&)) {
  std::vector<Row> converted;
  converted.reserve(rows.size());
  for (const SimRow& row : rows) converted.push_back(convert(row));
  return converted;
}

template <typename Row, typename SimRow>
std::optional<Row> Maybe(const std::optional<SimRow>& row, Row (*convert)(const SimRow&)) {
  if (!row) return std::nullopt;
  return convert(*row);
}

SongGroup Group(const tunora_sim::SongGroup& listed) {
  SongGroup group;
  group.value = listed.value;
  group.owner = listed.owner;
  group.count = listed.count;
  group.coverOwner = listed.coverOwner;
  group.coverId = listed.coverId;
  return group;
}

std::vector<CatalogSong> Songs(const std::vector<tunora_sim::ListedSong>& rows) { return Each(rows, Song); }

std::vector<SongGroup> Groups(const std::vector<tunora_sim::SongGroup>& rows) { return Each(rows, Group); }

std::vector<CatalogAlbum> Albums(const std::vector<tunora_sim::CatalogAlbum>& rows) {
  return Each(rows, Album);
}

CatalogPage<CatalogSong> SongPage(const tunora_sim::CatalogPage<tunora_sim::ListedSong>& page) {
  return {page.total, Songs(page.rows)};
}

CatalogPage<SongGroup> GroupPage(const tunora_sim::CatalogPage<tunora_sim::SongGroup>& page) {
  return {page.total, Groups(page.rows)};
}

}  // namespace

CatalogScope CatalogScopeOf(const std::string& user) {
  CatalogScope scope;
  std::optional<CatalogUser> info = CatalogFindUser(user);
  if (info && info->personalLibrary) scope.personalOwner = user;
  return scope;
}

CatalogPage<CatalogSong> CatalogSongs(const CatalogScope& scope, uint32_t offset, uint32_t limit) {
  return SongPage(tunora_sim::CatalogSongs(SimScope(scope), offset, limit));
}

CatalogPage<CatalogSong> CatalogSongsOf(const CatalogScope& scope, SongField field, const std::string& value,
                                        const std::string& owner, uint32_t offset, uint32_t limit) {
  return SongPage(tunora_sim::CatalogSongsOf(SimScope(scope), SimField(field), value, owner, offset, limit));
}

CatalogPage<SongGroup> CatalogGroups(const CatalogScope& scope, SongField field, uint32_t offset,
                                     uint32_t limit) {
  return GroupPage(tunora_sim::CatalogGroups(SimScope(scope), SimField(field), offset, limit));
}

CatalogPage<SongGroup> CatalogLatestAlbums(const CatalogScope& scope, uint32_t offset, uint32_t limit) {
  return GroupPage(tunora_sim::CatalogLatestAlbums(SimScope(scope), offset, limit));
}

CatalogPage<CatalogSong> CatalogRandomSongs(const CatalogScope& scope, uint32_t count) {
  return SongPage(tunora_sim::CatalogRandomSongs(SimScope(scope), count));
}

CatalogMatches SearchCatalog(const CatalogScope& scope, const std::string& text, uint32_t limit) {
  tunora_sim::CatalogMatches found = tunora_sim::SearchCatalog(SimScope(scope), text, limit);
  return {Songs(found.songs), Groups(found.albums), Groups(found.artists)};
}

std::optional<CatalogSong> CatalogFindSong(const CatalogScope& scope, const std::string& owner, uint32_t id) {
  return Maybe(tunora_sim::CatalogFindSong(SimScope(scope), owner, id), Song);
}

CatalogPage<CatalogAlbum> CatalogAlbums(const CatalogScope& scope, const AlbumQuery& query, uint32_t offset,
                                        uint32_t limit) {
  tunora_sim::AlbumQuery sim;
  sim.order = SimOrder(query.order);
  sim.fromYear = query.fromYear;
  sim.toYear = query.toYear;
  sim.genre = query.genre;
  tunora_sim::CatalogPage<tunora_sim::CatalogAlbum> page =
      tunora_sim::CatalogAlbums(SimScope(scope), sim, offset, limit);
  return {page.total, Albums(page.rows)};
}

std::optional<CatalogAlbum> CatalogFindAlbum(const CatalogScope& scope, const std::string& name,
                                             const std::string& artist) {
  return Maybe(tunora_sim::CatalogFindAlbum(SimScope(scope), name, artist), Album);
}

std::vector<CatalogAlbum> CatalogAlbumsNamed(const CatalogScope& scope, const std::string& name) {
  return Albums(tunora_sim::CatalogAlbumsNamed(SimScope(scope), name));
}

std::vector<CatalogSong> CatalogAlbumSongs(const CatalogScope& scope, const std::string& name,
                                           const std::string& artist) {
  return Songs(tunora_sim::CatalogAlbumSongs(SimScope(scope), name, artist));
}

std::vector<CatalogArtist> CatalogArtists(const CatalogScope& scope) {
  return Each(tunora_sim::CatalogArtists(SimScope(scope)), Artist);
}

std::optional<CatalogArtist> CatalogFindArtist(const CatalogScope& scope, const std::string& name) {
  return Maybe(tunora_sim::CatalogFindArtist(SimScope(scope), name), Artist);
}

std::vector<CatalogAlbum> CatalogArtistAlbums(const CatalogScope& scope, const std::string& artist) {
  return Albums(tunora_sim::CatalogArtistAlbums(SimScope(scope), artist));
}

std::vector<CatalogGenre> CatalogSongGenres(const CatalogScope& scope) {
  return Each(tunora_sim::CatalogSongGenres(SimScope(scope)), Genre);
}

std::optional<CatalogUser> CatalogFindUser(const std::string& name) {
  std::optional<tunora_sim::UserInfo> info = tunora_sim::FindUser(name);
  if (!info) return std::nullopt;
  CatalogUser user;
  user.administrator = info->spec.administrator;
  user.personalLibrary = info->spec.personalLibrary;
  return user;
}

std::vector<CatalogStation> CatalogStations(const std::string& list) {
  std::string idList =
      list.rfind("genre:", 0) == 0 ? "inetradio_genre_" + list.substr(6) : "inetradio_" + list;
  std::vector<CatalogStation> stations;
  for (const tunora_sim::StationInfo& info : tunora_sim::ListStations()) {
    if (info.list != list) continue;
    Json::Value station;
    std::istringstream text(info.stationJson);
    Json::CharReaderBuilder reader;
    std::string errors;
    CatalogStation entry;
    entry.id = idList + " " + std::to_string(stations.size());
    if (Json::parseFromStream(reader, text, &station, &errors) && station.isObject()) {
      if (station["name"].isString()) entry.title = station["name"].asString();
      if (station["url"].isString()) entry.url = station["url"].asString();
      if (station["bitrate"].isUInt()) entry.bitrate = station["bitrate"].asUInt();
    }
    stations.push_back(entry);
  }
  return stations;
}

std::vector<std::string> CatalogGenres() {
  std::set<std::string> genres;
  for (const tunora_sim::StationInfo& info : tunora_sim::ListStations())
    if (info.list.rfind("genre:", 0) == 0) genres.insert(info.list.substr(6));
  return std::vector<std::string>(genres.begin(), genres.end());
}

}  // namespace tunora_web

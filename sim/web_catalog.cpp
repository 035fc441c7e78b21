// The web front end's catalogue reads (web/cgi/catalog/music_catalog.h)
// answered by the stand-in: its admin interface reads the same database the
// platform's music services answer from, in the same records
// (host/catalog_records.h).
#include "web/cgi/catalog/music_catalog.h"

#include <json/reader.h>
#include <json/value.h>

#include <set>
#include <sstream>

#include "tunora_sim/admin.h"

namespace tunora_web {

CatalogScope CatalogScopeOf(const std::string& user) {
  CatalogScope scope;
  std::optional<CatalogUser> info = CatalogFindUser(user);
  if (info && info->personalLibrary) scope.personalOwner = user;
  return scope;
}

CatalogPage<CatalogSong> CatalogSongs(const CatalogScope& scope, uint32_t offset, uint32_t limit) {
  return tunora_sim::CatalogSongs(scope, offset, limit);
}

CatalogPage<CatalogSong> CatalogSongsOf(const CatalogScope& scope, SongField field, const std::string& value,
                                        const std::string& owner, uint32_t offset, uint32_t limit) {
  return tunora_sim::CatalogSongsOf(scope, field, value, owner, offset, limit);
}

CatalogPage<SongGroup> CatalogGroups(const CatalogScope& scope, SongField field, uint32_t offset,
                                     uint32_t limit) {
  return tunora_sim::CatalogGroups(scope, field, offset, limit);
}

CatalogPage<SongGroup> CatalogLatestAlbums(const CatalogScope& scope, uint32_t offset, uint32_t limit) {
  return tunora_sim::CatalogLatestAlbums(scope, offset, limit);
}

CatalogPage<CatalogSong> CatalogRandomSongs(const CatalogScope& scope, uint32_t count) {
  return tunora_sim::CatalogRandomSongs(scope, count);
}

CatalogMatches SearchCatalog(const CatalogScope& scope, const std::string& text, uint32_t limit) {
  return tunora_sim::SearchCatalog(scope, text, limit);
}

std::optional<CatalogSong> CatalogFindSong(const CatalogScope& scope, const std::string& owner, uint32_t id) {
  return tunora_sim::CatalogFindSong(scope, owner, id);
}

CatalogPage<CatalogAlbum> CatalogAlbums(const CatalogScope& scope, const AlbumQuery& query, uint32_t offset,
                                        uint32_t limit) {
  return tunora_sim::CatalogAlbums(scope, query, offset, limit);
}

std::optional<CatalogAlbum> CatalogFindAlbum(const CatalogScope& scope, const std::string& name,
                                             const std::string& artist) {
  return tunora_sim::CatalogFindAlbum(scope, name, artist);
}

std::vector<CatalogAlbum> CatalogAlbumsNamed(const CatalogScope& scope, const std::string& name) {
  return tunora_sim::CatalogAlbumsNamed(scope, name);
}

std::vector<CatalogSong> CatalogAlbumSongs(const CatalogScope& scope, const std::string& name,
                                           const std::string& artist) {
  return tunora_sim::CatalogAlbumSongs(scope, name, artist);
}

std::string CatalogVersion() { return tunora_sim::CatalogVersion(); }

std::vector<CatalogArtist> CatalogArtists(const CatalogScope& scope) {
  return tunora_sim::CatalogArtists(scope);
}

std::optional<CatalogArtist> CatalogFindArtist(const CatalogScope& scope, const std::string& name) {
  return tunora_sim::CatalogFindArtist(scope, name);
}

std::vector<CatalogAlbum> CatalogArtistAlbums(const CatalogScope& scope, const std::string& artist) {
  return tunora_sim::CatalogArtistAlbums(scope, artist);
}

std::vector<CatalogGenre> CatalogSongGenres(const CatalogScope& scope) {
  return tunora_sim::CatalogSongGenres(scope);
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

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
  return song;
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

std::vector<CatalogSong> Songs(const std::vector<tunora_sim::ListedSong>& rows) {
  std::vector<CatalogSong> songs;
  songs.reserve(rows.size());
  for (const tunora_sim::ListedSong& row : rows) songs.push_back(Song(row));
  return songs;
}

std::vector<SongGroup> Groups(const std::vector<tunora_sim::SongGroup>& rows) {
  std::vector<SongGroup> groups;
  groups.reserve(rows.size());
  for (const tunora_sim::SongGroup& row : rows) groups.push_back(Group(row));
  return groups;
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
  std::optional<tunora_sim::UserInfo> info = tunora_sim::FindUser(user);
  if (info && info->spec.personalLibrary) scope.personalOwner = user;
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

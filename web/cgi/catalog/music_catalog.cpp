// The catalog on the stand-in platform: its admin interface reads the same
// database the platform's music services answer from.
#include "web/cgi/catalog/music_catalog.h"

#include <json/reader.h>
#include <json/value.h>

#include <set>
#include <sstream>

#include "tunora_iphone.h"
#include "web/cgi/songs/media_ids.h"

namespace tunora_web {

tunora_sim::CatalogScope CatalogScopeOf(const std::string& user) {
  tunora_sim::CatalogScope scope;
  std::optional<tunora_sim::UserInfo> info = tunora_sim::FindUser(user);
  if (info && info->spec.personalLibrary) scope.personalOwner = user;
  return scope;
}

std::string MediaIdOf(const std::string& owner, uint32_t id) {
  return (owner.empty() ? "" : SZ_PERSONAL_LIBRARY_PREFIX) + std::to_string(id);
}

std::string CoverAddressOf(const std::string& owner, uint32_t id) {
  return "getcover.cgi/ebdart/" + std::to_string(id) + ".jpg" + (owner.empty() ? "" : "?library=personal");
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
    if (info.list.rfind("genre:", 0) == 0 && IsStationGenre(info.list.substr(6)))
      genres.insert(info.list.substr(6));
  return std::vector<std::string>(genres.begin(), genres.end());
}

}  // namespace tunora_web

// The catalog on the stand-in platform: its admin interface reads the same
// database the platform's music services answer from.
#include "web/cgi/music_catalog.h"

#include <json/reader.h>
#include <json/value.h>
#include <sys/stat.h>

#include <map>
#include <sstream>

#include "tunora_sim/admin.h"

namespace tunora_web {
namespace {

std::string FolderBelow(const std::string& path, const std::string& base) {
  std::string folder = path.substr(0, path.find_last_of('/'));
  if (folder.rfind(base, 0) != 0) return folder.substr(folder.find_last_of('/') + 1);
  folder = folder.substr(base.size());
  while (!folder.empty() && folder[0] == '/') folder.erase(0, 1);
  return folder;
}

void AddSongs(const std::string& owner, const std::string& base, std::vector<CatalogSong>& songs) {
  bool personal = !owner.empty();
  for (const tunora_sim::SongSpec& spec : tunora_sim::ListSongs(owner)) {
    CatalogSong song;
    song.id = (personal ? "PersonalLibrary_" : "") + std::to_string(spec.id.value_or(0));
    song.title = spec.title;
    song.artist = spec.artist;
    song.album = spec.album;
    song.genre = spec.genre;
    song.composer = spec.composer;
    song.duration = spec.duration;
    song.track = spec.track;
    std::string below = FolderBelow(spec.path, base);
    song.folder = (personal ? "personal/" : "shared/") + below;
    song.folderLabel = below.empty() ? (personal ? "My music" : "Music") : below;
    if (personal && !below.empty()) song.folderLabel = "My music/" + below;
    struct stat status;
    if (stat(spec.path.c_str(), &status) == 0) song.added = status.st_mtime;
    songs.push_back(song);
  }
}

bool IsGenreName(const std::string& genre) {
  if (genre.empty()) return false;
  for (char c : genre)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
      return false;
  return true;
}

}  // namespace

std::vector<CatalogSong> CatalogSongs(const std::string& user) {
  std::vector<CatalogSong> songs;
  AddSongs("", tunora_sim::Root() + "/music/shared", songs);
  std::optional<tunora_sim::UserInfo> info = tunora_sim::FindUser(user);
  if (info && info->spec.personalLibrary) AddSongs(user, info->spec.personalLibraryFolder, songs);
  return songs;
}

std::vector<CatalogStation> CatalogStations(const std::string& list) {
  // "genre:" is six characters long: "genre:Jazz" becomes "inetradio_genre_Jazz", while "favorite"
  // becomes "inetradio_favorite".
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
    // The number is the station's position within its own list, from 0; stations of other lists do
    // not count.
    entry.id = idList + " " + std::to_string(stations.size());
    // A station whose JSON cannot be read is still added, without title and bitrate, or the
    // numbers of those after it would shift.
    if (Json::parseFromStream(reader, text, &station, &errors) && station.isObject()) {
      if (station["name"].isString()) entry.title = station["name"].asString();
      if (station["bitrate"].isUInt()) entry.bitrate = station["bitrate"].asUInt();
    }
    stations.push_back(entry);
  }
  return stations;
}

std::vector<std::string> CatalogGenres() {
  std::map<std::string, bool> genres;
  for (const tunora_sim::StationInfo& info : tunora_sim::ListStations())
    if (info.list.rfind("genre:", 0) == 0 && IsGenreName(info.list.substr(6)))
      genres[info.list.substr(6)] = true;
  std::vector<std::string> names;
  for (const auto& entry : genres) names.push_back(entry.first);
  return names;
}

}  // namespace tunora_web

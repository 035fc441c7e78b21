// GET browse.cgi?by=ID[&value=TEXT][&offset=N][&limit=N]: the lists behind
// the root menu's and the radio menu's entries, a page at a time. Without a
// value a grouped way in (albums, artists, ...) lists its groups; with one,
// the songs of that group.
#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "web/cgi/answer.h"
#include "web/cgi/http_error.h"
#include "web/cgi/music_catalog.h"
#include "web/cgi/program.h"
#include "web/cgi/session_check.h"

namespace tunora_web {
namespace {

constexpr int kDefaultLimit = 50;
constexpr int kMaxLimit = 200;

using SongKey = std::function<std::string(const CatalogSong&)>;

struct Page {
  int offset = 0, limit = kDefaultLimit;
};

int NumberParam(const Request& request, const char* name, int fallback, int low, int high) {
  std::optional<std::string> text = request.Param(name);
  if (!text) return fallback;
  bool digits = !text->empty() && text->size() <= 9;
  for (char c : *text) digits = digits && c >= '0' && c <= '9';
  int value = digits ? std::stoi(*text) : -1;
  if (value < low || value > high)
    throw HttpError(400, std::string("\"") + name + "\" is a number from " + std::to_string(low) + " to " +
                             std::to_string(high) + ".");
  return value;
}

Json::Value SongJson(const CatalogSong& song) {
  Json::Value json;
  json["kind"] = "song";
  json["id"] = song.id;
  json["title"] = song.title;
  json["artist"] = song.artist;
  json["album"] = song.album;
  json["duration"] = song.duration;
  return json;
}

Json::Value GroupJson(const std::string& label, const std::string& value, int count) {
  Json::Value json;
  json["kind"] = "group";
  json["label"] = label;
  json["value"] = value;
  json["count"] = count;
  return json;
}

bool ByTitle(const CatalogSong& a, const CatalogSong& b) {
  return std::tie(a.title, a.artist, a.id) < std::tie(b.title, b.artist, b.id);
}

bool ByAlbumTrack(const CatalogSong& a, const CatalogSong& b) {
  return std::tie(a.album, a.track, a.title, a.id) < std::tie(b.album, b.track, b.title, b.id);
}

std::vector<Json::Value> Songs(std::vector<CatalogSong> songs,
                               bool (*order)(const CatalogSong&, const CatalogSong&)) {
  std::sort(songs.begin(), songs.end(), order);
  std::vector<Json::Value> items;
  for (const CatalogSong& song : songs) items.push_back(SongJson(song));
  return items;
}

// The groups by key, in key order (labels from `label` where given).
std::vector<Json::Value> Groups(const std::vector<CatalogSong>& songs, const SongKey& key,
                                const SongKey& label, const std::string& unknown) {
  std::map<std::string, std::pair<std::string, int>> groups;
  for (const CatalogSong& song : songs) {
    auto& group = groups[key(song)];
    group.first = label ? label(song) : key(song);
    ++group.second;
  }
  std::vector<Json::Value> items;
  for (const auto& [value, group] : groups)
    items.push_back(GroupJson(group.first.empty() ? unknown : group.first, value, group.second));
  return items;
}

std::vector<CatalogSong> Matching(const std::vector<CatalogSong>& songs, const SongKey& key,
                                  const std::string& value) {
  std::vector<CatalogSong> matching;
  for (const CatalogSong& song : songs)
    if (key(song) == value) matching.push_back(song);
  return matching;
}

// Albums newest first: by their newest song's arrival.
std::vector<Json::Value> LatestAlbums(const std::vector<CatalogSong>& songs) {
  std::map<std::string, std::pair<int64_t, int>> albums;
  for (const CatalogSong& song : songs) {
    auto& album = albums[song.album];
    album.first = std::max(album.first, song.added);
    ++album.second;
  }
  std::vector<std::pair<std::string, std::pair<int64_t, int>>> order(albums.begin(), albums.end());
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
  std::vector<Json::Value> items;
  for (const auto& [album, info] : order)
    items.push_back(GroupJson(album.empty() ? "Unknown album" : album, album, info.second));
  return items;
}

// Builds the whole list on each call; Slice cuts it afterwards.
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

std::vector<Json::Value> Genres() {
  std::vector<Json::Value> items;
  for (const std::string& genre : CatalogGenres()) {
    int count = static_cast<int>(CatalogStations("genre:" + genre).size());
    items.push_back(GroupJson(genre, genre, count));
  }
  return items;
}

std::vector<Json::Value> Grouped(const std::string& user, const std::optional<std::string>& value,
                                 const SongKey& key, const SongKey& label, const std::string& unknown) {
  std::vector<CatalogSong> songs = CatalogSongs(user);
  if (!value) return Groups(songs, key, label, unknown);
  // A value names one of the groups listed; anything else is no request of the page's.
  std::vector<CatalogSong> matching = Matching(songs, key, *value);
  if (matching.empty()) throw HttpError(400, "There is no such group in your music.");
  return Songs(matching, ByAlbumTrack);
}

std::vector<Json::Value> Items(const std::string& by, const std::optional<std::string>& value,
                               const std::string& user) {
  if (by == "musiclib_music_all") return Songs(CatalogSongs(user), ByTitle);
  if (by == "musiclib_music_file")
    return Grouped(
        user, value, [](const CatalogSong& s) { return s.folder; },
        [](const CatalogSong& s) { return s.folderLabel; }, "Music");
  if (by == "musiclib_music_album")
    return Grouped(
        user, value, [](const CatalogSong& s) { return s.album; }, nullptr, "Unknown album");
  if (by == "musiclib_music_aa")
    return Grouped(
        user, value, [](const CatalogSong& s) { return s.artist; }, nullptr, "Unknown artist");
  if (by == "musiclib_music_ca")
    return Grouped(
        user, value, [](const CatalogSong& s) { return s.composer; }, nullptr, "Unknown composer");
  if (by == "musiclib_music_genre")
    return Grouped(
        user, value, [](const CatalogSong& s) { return s.genre; }, nullptr, "Unknown genre");
  if (by == "musiclib_music_latestalbum") {
    if (value)
      return Grouped(
          user, value, [](const CatalogSong& s) { return s.album; }, nullptr, "");
    return LatestAlbums(CatalogSongs(user));
  }
  if (by == "musiclib_random") {
    std::vector<CatalogSong> songs = CatalogSongs(user);
    std::shuffle(songs.begin(), songs.end(), std::mt19937(std::random_device()()));
    std::vector<Json::Value> items;
    for (const CatalogSong& song : songs) items.push_back(SongJson(song));
    return items;
  }
  if (by == "inetradio_sc") {
    if (!value) return Genres();
    std::vector<std::string> genres = CatalogGenres();
    if (std::find(genres.begin(), genres.end(), *value) == genres.end())
      throw HttpError(400, "There is no such genre of stations.");
    return Stations("genre:" + *value);
  }
  if (by == "inetradio_userdefined") return Stations("userdefined");
  if (by == "inetradio_favorite") return Stations("favorite");
  throw HttpError(400, "Unknown list \"" + by.substr(0, 60) + "\".");
}

void Browse(const Request& request) {
  RequireMethod(request, "GET");
  RequireNoPathInfo(request);
  SessionUser user = RequireSession(request);
  std::string by = request.RequiredParam("by");
  std::optional<std::string> value = request.Param("value");
  if (value && value->size() > 1024) throw HttpError(400, "The value is too long.");
  int offset = NumberParam(request, "offset", 0, 0, 1000000);
  int limit = NumberParam(request, "limit", kDefaultLimit, 1, kMaxLimit);

  std::vector<Json::Value> all = Items(by, value, user.name);
  Json::Value items(Json::arrayValue);
  for (size_t i = static_cast<size_t>(offset); i < all.size() && i < static_cast<size_t>(offset) + limit; ++i)
    items.append(all[i]);
  Json::Value body;
  body["by"] = by;
  body["value"] = value ? Json::Value(*value) : Json::Value();
  body["offset"] = offset;
  body["limit"] = limit;
  body["total"] = static_cast<Json::UInt64>(all.size());
  body["items"] = items;
  WriteJson(200, body);
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Browse); }

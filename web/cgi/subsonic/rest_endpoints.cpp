#include "web/cgi/subsonic/rest_endpoints.h"

namespace tunora_web {
namespace {

const RestEndpoint kEndpoints[] = {
    {"ping", false, Ping, nullptr},
    {"getLicense", false, GetLicense, nullptr},
    {"getOpenSubsonicExtensions", true, GetOpenSubsonicExtensions, nullptr},
    {"getMusicFolders", false, GetMusicFolders, nullptr},
    {"getUser", false, GetUser, nullptr},
    {"getInternetRadioStations", false, GetInternetRadioStations, nullptr},
    {"getScanStatus", false, GetScanStatus, nullptr},
    {"startScan", false, StartScan, nullptr},
    {"getIndexes", false, GetIndexes, nullptr},
    {"getMusicDirectory", false, GetMusicDirectory, nullptr},
    {"getGenres", false, GetGenres, nullptr},
    {"getArtists", false, GetArtists, nullptr},
    {"getArtist", false, GetArtist, nullptr},
    {"getAlbum", false, GetAlbum, nullptr},
    {"getSong", false, GetSong, nullptr},
    {"getAlbumList2", false, GetAlbumList2, nullptr},
    {"getRandomSongs", false, GetRandomSongs, nullptr},
    {"search3", false, Search3, nullptr},
    {"getPlaylists", false, GetPlaylists, nullptr},
    {"getPlaylist", false, GetPlaylist, nullptr},
    {"createPlaylist", false, CreatePlaylist, nullptr},
    {"updatePlaylist", false, UpdatePlaylist, nullptr},
    {"deletePlaylist", false, DeletePlaylist, nullptr},
    {"stream", false, nullptr, Stream},
    {"download", false, nullptr, Download},
    {"getCoverArt", false, nullptr, GetCoverArt},
    {"getLyricsBySongId", false, GetLyricsBySongId, nullptr},
    {"getStarred2", false, GetStarred2, nullptr},
    {"star", false, Star, nullptr},
    {"unstar", false, Unstar, nullptr},
    {"setRating", false, SetRating, nullptr},
    {"scrobble", false, Scrobble, nullptr},
    {"savePlayQueue", false, SavePlayQueue, nullptr},
    {"getPlayQueue", false, GetPlayQueue, nullptr},
};

}  // namespace

const RestEndpoint* FindRestEndpoint(const std::string& name) {
  for (const RestEndpoint& endpoint : kEndpoints)
    if (name == endpoint.name) return &endpoint;
  return nullptr;
}

}  // namespace tunora_web

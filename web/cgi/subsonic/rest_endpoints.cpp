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
    {"getIndexes", false, GetIndexes, nullptr},
    {"getMusicDirectory", false, GetMusicDirectory, nullptr},
    {"getGenres", false, GetGenres, nullptr},
    {"getArtists", false, GetArtists, nullptr},
    {"getArtist", false, GetArtist, nullptr},
    {"getAlbum", false, GetAlbum, nullptr},
    {"getSong", false, GetSong, nullptr},
};

}  // namespace

const RestEndpoint* FindRestEndpoint(const std::string& name) {
  for (const RestEndpoint& endpoint : kEndpoints)
    if (name == endpoint.name) return &endpoint;
  return nullptr;
}

}  // namespace tunora_web

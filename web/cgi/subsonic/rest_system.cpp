// ping, getLicense, getOpenSubsonicExtensions, getMusicFolders, getUser and
// getInternetRadioStations: what an app asks while it sets up.
#include "web/cgi/catalog/music_catalog.h"
#include "web/cgi/songs/station_streams.h"
#include "web/cgi/subsonic/rest_endpoints.h"
#include "web/cgi/subsonic/rest_ids.h"

namespace tunora_web {

void Ping(const RestCall&, RestNode&) {}

void GetLicense(const RestCall&, RestNode& response) { response.Child("license").Set("valid", true); }

void GetOpenSubsonicExtensions(const RestCall&, RestNode& response) {
  response.List("openSubsonicExtensions");
  for (const char* name : {"apiKeyAuthentication", "formPost", "songLyrics"}) {
    RestNode& extension = response.Add("openSubsonicExtensions");
    extension.Set("name", name);
    extension.AddValue("versions", 1);
  }
}

// One folder: the user's libraries, the shared one and the personal one, as
// the page shows them together.
void GetMusicFolders(const RestCall&, RestNode& response) {
  RestNode& folders = response.Child("musicFolders");
  folders.Add("musicFolder").Set("id", 1).Set("name", "Music");
}

// Only the caller's own account: another name is not looked up at all.
void GetUser(const RestCall& call, RestNode& response) {
  std::string name = call.Required("username");
  if (name != call.user()) throw RestError(kRestNotAllowed, "Only your own account can be read.");
  std::optional<CatalogUser> info = CatalogFindUser(name);
  RestNode& user = response.Child("user");
  user.Set("username", name).Set("scrobblingEnabled", true);
  user.Set("adminRole", info && info->administrator);
  for (const char* role : {"settingsRole", "uploadRole", "commentRole", "podcastRole", "jukeboxRole",
                           "shareRole", "videoConversionRole"})
    user.Set(role, false);
  for (const char* role : {"downloadRole", "playlistRole", "coverArtRole", "streamRole"})
    user.Set(role, true);
  user.AddValue("folder", 1);
}

// The favourite and the user's own stations with a web address. The
// appliance's own radio plays only through the page's session-guarded
// path, which an app cannot open (and the radio's own address is this
// machine's loopback): those are left out.
void GetInternetRadioStations(const RestCall&, RestNode& response) {
  RestNode& stations = response.Child("internetRadioStations");
  stations.List("internetRadioStation");
  for (const char* list : {"favorite", "userdefined"}) {
    for (const CatalogStation& station : CatalogStations(list)) {
      std::string url = StationStreamUrl(station.url);
      if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) continue;
      RestNode& node = stations.Add("internetRadioStation");
      node.Set("id", StationRestId(station.id));
      node.Set("name", station.title.empty() ? url : station.title);
      node.Set("streamUrl", url);
    }
  }
}

}  // namespace tunora_web

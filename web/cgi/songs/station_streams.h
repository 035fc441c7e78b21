// Where the page plays a station from. The appliance's own radio server is
// reached through this web server ("/3rdparty/Tunora/webUI/radio/<mount>",
// proxied for a logged-in session: the path lies where the session cookie
// goes), so the page plays it from its own origin; another station plays
// from its address.
#ifndef TUNORA_WEB_STATION_STREAMS_H
#define TUNORA_WEB_STATION_STREAMS_H

#include <string>

namespace tunora_web {

// The address for the page, or empty when the station's is no web address.
// TUNORA_RADIO_ORIGIN (set by the server's configuration) names the local
// radio server, e.g. "http://127.0.0.1:8000".
std::string StationStreamUrl(const std::string& stationUrl);

}  // namespace tunora_web

#endif

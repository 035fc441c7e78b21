#include "web/cgi/songs/station_streams.h"

#include "web/cgi/frame/request.h"

namespace tunora_web {

std::string StationStreamUrl(const std::string& stationUrl) {
  std::string local = Request::Variable("TUNORA_RADIO_ORIGIN");
  if (!local.empty()) {
    local += "/";
    if (stationUrl.rfind(local, 0) == 0)
      return "/3rdparty/Tunora/webUI/radio/" + stationUrl.substr(local.size());
  }
  if (stationUrl.rfind("http://", 0) == 0 || stationUrl.rfind("https://", 0) == 0) return stationUrl;
  return "";
}

}  // namespace tunora_web

// POST queue.cgi (ids): the client's id list resolved by the library for the
// session's user, one item per id, with the addresses the page plays from.
#include <cgicc/CgiUtils.h>

#include "web/cgi/answer.h"
#include "web/cgi/http_error.h"
#include "web/cgi/media_ids.h"
#include "web/cgi/media_lookup.h"
#include "web/cgi/program.h"
#include "web/cgi/session_check.h"
#include "web/cgi/station_streams.h"

namespace tunora_web {
namespace {

constexpr size_t kMaxQueue = 500;
const char kWebUi[] = "/3rdparty/Tunora/webUI/";

Json::Value ItemJson(const MediaItem& item) {
  const _PLAYLIST_REC& record = *item.record;
  MediaKind kind = KindOfMediaId(item.id);
  Json::Value json;
  json["id"] = item.id;
  json["title"] = record.szTitle;
  json["artist"] = record.szArtist;
  json["album"] = record.szAlbum;
  json["type"] = record.szType;
  json["bitrate"] = record.ulBitrate;
  json["size"] = static_cast<Json::Int64>(record.llFileSize);
  json["duration"] = record.ulDuration;
  // The library's cover path names the song by number only, which both
  // libraries use: a personal song's cover says which library.
  std::string cover = std::string("/") + record.szCoverUrl;
  if (kind == MediaKind::kPersonalSong) cover += "?library=personal";
  json["cover"] = cover;
  if (kind == MediaKind::kStation) {
    std::string stream = StationStreamUrl(record.szPath);
    if (stream.empty()) throw HttpError(400, "The station \"" + item.id + "\" has no web address.");
    json["stream"] = stream;
    json["seekable"] = false;
  } else {
    json["stream"] = std::string(kWebUi) + "stream.cgi?id=" + cgicc::form_urlencode(item.id);
    json["seekable"] = true;
  }
  return json;
}

void Queue(const Request& request) {
  RequireMethod(request, "POST");
  RequireNoPathInfo(request);
  RequireSameOrigin();
  SessionUser user = RequireSession(request);
  std::vector<std::string> ids = SplitIdList(request.RequiredParam("ids"));
  if (ids.empty()) throw HttpError(400, "The queue is empty.");
  if (ids.size() > kMaxQueue)
    throw HttpError(400, "A queue holds at most " + std::to_string(kMaxQueue) + " items.");
  Json::Value items(Json::arrayValue);
  for (const MediaItem& item : ResolveMedia(user.name, ids)) items.append(ItemJson(item));
  Json::Value body;
  body["items"] = items;
  WriteJson(200, body);
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Queue); }

// POST queue.cgi (ids): the client's id list resolved by the library for the
// session's user, one item per id, with the addresses the page plays from.
#include <cgicc/CgiUtils.h>

#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/session/session_check.h"
#include "web/cgi/songs/media_ids.h"
#include "web/cgi/songs/media_lookup.h"
#include "web/cgi/songs/song_file.h"
#include "web/cgi/songs/station_streams.h"

namespace tunora_web {
namespace {

constexpr size_t kMaxQueue = 500;
const char kWebUi[] = "/3rdparty/Tunora/webUI/";
const char kDefaultSongPicture[] = "/3rdparty/Tunora/images/_1x/audio_default_songs.png";

Json::Value ItemJson(const std::string& user, const MediaItem& item) {
  const _PLAYLIST_REC& record = *item.record;
  Json::Value json;
  json["id"] = item.id;
  json["title"] = record.szTitle;
  if (KindOfMediaId(item.id) == MediaKind::kStation) {
    std::string stream = StationStreamUrl(record.szPath);
    if (stream.empty()) throw HttpError(400, "The station \"" + item.id + "\" has no web address.");
    json["artist"] = record.szArtist;
    json["album"] = record.szAlbum;
    json["type"] = record.szType;
    json["bitrate"] = record.ulBitrate;
    json["size"] = static_cast<Json::Int64>(record.llFileSize);
    json["duration"] = record.ulDuration;
    json["cover"] = std::string("/") + record.szCoverUrl;
    json["stream"] = stream;
    json["seekable"] = false;
    json["available"] = true;
    return json;
  }
  // A song plays only when its file passes the checks; a playlist entry
  // naming anything else is listed, with nothing to play.
  std::optional<SongFile> song = OpenSongFile(user, item.id, record);
  if (!song) {
    json["cover"] = kDefaultSongPicture;
    json["seekable"] = false;
    json["available"] = false;
    return json;
  }
  json["artist"] = record.szArtist;
  json["album"] = record.szAlbum;
  json["type"] = record.szType;
  json["bitrate"] = record.ulBitrate;
  json["size"] = static_cast<Json::Int64>(song->size());
  json["duration"] = record.ulDuration;
  // Covers and streams name the song in its own library, whatever id the
  // client sent (a playlist entry too).
  std::string number = std::to_string(record.ulID);
  std::string cover = std::string(kWebUi) + "getcover.cgi/ebdart/" + number + ".jpg";
  if (song->library() == SongLibrary::kPersonal) cover += "?library=personal";
  json["cover"] = cover;
  json["stream"] = std::string(kWebUi) + "stream.cgi?id=" + cgicc::form_urlencode(song->SongId());
  json["seekable"] = true;
  json["available"] = true;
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
  for (const MediaItem& item : ResolveMedia(user.name, ids)) items.append(ItemJson(user.name, item));
  Json::Value body;
  body["items"] = items;
  WriteJson(200, body);
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Queue); }

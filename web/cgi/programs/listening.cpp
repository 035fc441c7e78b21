// listening.cgi: the session user's favourites, ratings and plays of songs.
//   GET  ?list=favourites|recent|most[&offset=N][&limit=N]: song items, each
//        with "starred", "rating" and "plays";
//   GET  ?id=ID: {"id","starred","rating","plays"};
//   POST id=ID and one of star=1|0, rating=0..5, scrobble=now|played: the
//        change, then the same object;
//   GET  ?queue=1: the queue saved for every device (here or by an app),
//        {"ids","current","position" (ms),"changed" (ms),"changedBy"},
//        "changed" 0 when there is none;
//   POST queue=IDS (the page's id list, empty to clear), current=ID,
//        position=MS: saves it, then the same object.
// Only songs of the user's own libraries; a listed one that is no longer
// one is {"available": false}.
#include <stdlib.h>
#include <time.h>

#include "tunora_iphone.h"
#include "web/cgi/catalog/catalog_items.h"
#include "web/cgi/catalog/music_catalog.h"
#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/listening/listening_store.h"
#include "web/cgi/session/session_check.h"
#include "web/cgi/songs/media_ids.h"

namespace tunora_web {
namespace {

constexpr int kDefaultLimit = 50;
constexpr int kMaxLimit = 200;
// What the page sends as its client name for now playing.
constexpr char kPageClient[] = "Tunora web page";

int64_t Now() { return static_cast<int64_t>(time(nullptr)); }

// The song id names in the user's own libraries, or nothing. 400 for an id
// that is no song id at all.
std::optional<CatalogSong> FindSong(const std::string& user, const std::string& id) {
  MediaKind kind = KindOfMediaId(id);
  if (kind != MediaKind::kSharedSong && kind != MediaKind::kPersonalSong)
    throw HttpError(400, "That id is no song.");
  bool personal = kind == MediaKind::kPersonalSong;
  const std::string digits = personal ? id.substr(sizeof SZ_PERSONAL_LIBRARY_PREFIX - 1) : id;
  unsigned long number = strtoul(digits.c_str(), nullptr, 10);
  if (number == 0 || number > UINT32_MAX) return std::nullopt;
  return CatalogFindSong(CatalogScopeOf(user), personal ? user : "", static_cast<uint32_t>(number));
}

CatalogSong RequireSong(const std::string& user, const std::string& id) {
  std::optional<CatalogSong> song = FindSong(user, id);
  if (!song) throw HttpError(404, "That song is not available.");
  return *song;
}

void AddListening(Json::Value& json, const Listening& listening) {
  json["starred"] = listening.starred;
  json["rating"] = listening.rating;
  json["plays"] = static_cast<Json::Int64>(listening.plays);
}

Json::Value StateOf(const ListeningStore& store, const std::string& user, const std::string& id) {
  Json::Value json;
  json["id"] = id;
  AddListening(json, store.Of(user, ItemKind::kSong, id));
  return json;
}

void List(const Request& request, const std::string& user, const std::string& list) {
  int offset = NumberParam(request, "offset", 0, 0, 1000000000);
  int limit = NumberParam(request, "limit", kDefaultLimit, 1, kMaxLimit);
  ListeningStore store = ListeningStore::Open();
  ListeningPage page;
  if (list == "favourites") {
    page = store.Starred(user, ItemKind::kSong, offset, limit);
  } else if (list == "recent") {
    page = store.RecentlyPlayed(user, offset, limit);
  } else if (list == "most") {
    page = store.MostPlayed(user, offset, limit);
  } else {
    throw HttpError(400, "\"list\" is favourites, recent or most.");
  }
  Json::Value items(Json::arrayValue);
  for (const Listening& listening : page.items) {
    std::optional<CatalogSong> song;
    MediaKind kind = KindOfMediaId(listening.item);
    if (kind == MediaKind::kSharedSong || kind == MediaKind::kPersonalSong)
      song = FindSong(user, listening.item);
    Json::Value item;
    if (song) {
      item = SongItem(*song);
    } else {
      item["kind"] = "song";
      item["id"] = listening.item;
      item["available"] = false;
      item["title"] = "Not available";
    }
    AddListening(item, listening);
    items.append(item);
  }
  Json::Value body;
  body["list"] = list;
  body["offset"] = offset;
  body["limit"] = limit;
  body["total"] = static_cast<Json::Int64>(page.total);
  body["items"] = items;
  WriteJson(200, body);
}

void Change(const Request& request, const std::string& user) {
  std::string id = request.RequiredParam("id");
  std::vector<const char*> changes;
  for (const char* change : {"star", "rating", "scrobble"})
    if (request.Param(change)) changes.push_back(change);
  if (changes.size() != 1) throw HttpError(400, "Say one change: star, rating or scrobble.");
  std::string change = changes.front();
  std::string value = *request.Param(change);
  if (change == "star" && value != "1" && value != "0") throw HttpError(400, "\"star\" is 1 or 0.");
  if (change == "scrobble" && value != "now" && value != "played")
    throw HttpError(400, "\"scrobble\" is now or played.");
  int rating = change == "rating" ? NumberParam(request, "rating", 0, 0, kMaxRating) : 0;
  CatalogSong song = RequireSong(user, id);

  ListeningStore store = ListeningStore::Open();
  if (change == "star" && value == "1") store.Star(user, ItemKind::kSong, id, Now());
  if (change == "star" && value == "0") store.Unstar(user, ItemKind::kSong, id);
  if (change == "rating") store.Rate(user, ItemKind::kSong, id, rating);
  if (change == "scrobble" && value == "now") store.SetNowPlaying(user, id, kPageClient, Now());
  if (change == "scrobble" && value == "played")
    store.CountPlay(user, id, song.album, AlbumArtistOf(song), Now());
  WriteJson(200, StateOf(store, user, id));
}

Json::Value QueueJson(const PlayQueue& queue) {
  Json::Value json;
  json["ids"] = Json::Value(Json::arrayValue);
  for (const std::string& id : queue.songs) json["ids"].append(id);
  json["current"] = queue.current;
  json["position"] = static_cast<Json::Int64>(queue.positionMs);
  json["changed"] = static_cast<Json::Int64>(queue.changedMs);
  json["changedBy"] = queue.changedBy;
  return json;
}

// Songs only: a station is no part of a queue an app can play.
void SaveQueue(const Request& request, const std::string& user, const std::string& ids) {
  PlayQueue queue;
  queue.songs = SplitIdList(ids);
  for (const std::string& id : queue.songs) {
    MediaKind kind = KindOfMediaId(id);
    if (kind != MediaKind::kSharedSong && kind != MediaKind::kPersonalSong)
      throw HttpError(400, "A saved queue holds songs only.");
  }
  if (!queue.songs.empty()) {
    queue.current = request.RequiredParam("current");
    queue.positionMs = NumberParam(request, "position", 0, 0, 2000000000);
  }
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  queue.changedMs = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  queue.changedBy = kPageClient;
  ListeningStore store = ListeningStore::Open();
  store.SavePlayQueue(user, queue);
  WriteJson(200, QueueJson(store.PlayQueueOf(user)));
}

void ListeningProgram(const Request& request) {
  RequireNoPathInfo(request);
  if (request.method() == "GET") {
    SessionUser user = RequireSession(request);
    if (std::optional<std::string> list = request.Param("list")) {
      List(request, user.name, *list);
      return;
    }
    if (request.Param("queue")) {
      WriteJson(200, QueueJson(ListeningStore::Open().PlayQueueOf(user.name)));
      return;
    }
    std::string id = request.RequiredParam("id");
    RequireSong(user.name, id);
    WriteJson(200, StateOf(ListeningStore::Open(), user.name, id));
    return;
  }
  if (request.method() != "POST")
    throw HttpError(405, "Use GET or POST for this request.", {"Allow: GET, POST"});
  RequireSameOrigin();
  SessionUser user = RequireSession(request);
  if (std::optional<std::string> queue = request.Param("queue")) {
    SaveQueue(request, user.name, *queue);
    return;
  }
  Change(request, user.name);
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::ListeningProgram, tunora_web::SavedRoot::kDrop); }

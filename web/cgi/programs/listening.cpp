// listening.cgi: the session user's favourites, ratings and plays of songs,
// and favourite albums and artists.
//   GET  ?list=favourites|recent|most[&offset=N][&limit=N]: song items, each
//        with "starred", "rating" and "plays";
//   GET  ?list=favourites&kind=album|artist[&offset=N][&limit=N]: the
//        starred albums or artists as browse.cgi's group items;
//   GET  ?id=ID: {"id","starred","rating","plays"};
//   GET  ?album=VALUE or ?artist=NAME: {"kind","value","starred"}, VALUE
//        being browse.cgi's (the name, U+001F, the album artist);
//   POST id=ID and one of star=1|0, rating=0..5, scrobble=now|played: the
//        change, then the same object;
//   POST album=VALUE or artist=NAME, and star=1|0: the same for them;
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
#include "web/cgi/subsonic/rest_ids.h"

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

// An album or an artist of the page, marked under the id the API gives it,
// so that a star on either door is the same mark.
struct Group {
  ItemKind kind;
  std::string value;  // the page's
  std::string id;     // the store's
};

// The album or artist the request names, or nothing when it names neither.
// 404 for one the user's libraries do not hold.
std::optional<Group> RequestedGroup(const Request& request, const std::string& user) {
  std::optional<std::string> album = request.Param("album");
  std::optional<std::string> artist = request.Param("artist");
  if (!album && !artist) return std::nullopt;
  if (request.Param("id") || (album && artist)) throw HttpError(400, "Name one of id, album or artist.");
  CatalogScope scope = CatalogScopeOf(user);
  if (artist) {
    if (!CatalogFindArtist(scope, *artist)) throw HttpError(404, "That artist is not available.");
    return Group{ItemKind::kArtist, *artist, ArtistRestId(*artist)};
  }
  size_t mark = album->rfind(kAlbumArtistMark);
  if (mark == std::string::npos) throw HttpError(400, "An album is its name and its album artist.");
  std::string name = album->substr(0, mark);
  std::string by = album->substr(mark + 1);
  if (!CatalogFindAlbum(scope, name, by)) throw HttpError(404, "That album is not available.");
  return Group{ItemKind::kAlbum, *album, AlbumRestId(name, by)};
}

Json::Value GroupStateOf(const ListeningStore& store, const std::string& user, const Group& group) {
  Json::Value json;
  json["kind"] = group.kind == ItemKind::kAlbum ? "album" : "artist";
  json["value"] = group.value;
  json["starred"] = store.Of(user, group.kind, group.id).starred;
  return json;
}

void ChangeGroup(const Request& request, const std::string& user, const Group& group) {
  std::optional<std::string> star = request.Param("star");
  if (!star || (*star != "1" && *star != "0")) throw HttpError(400, "\"star\" is 1 or 0.");
  ListeningStore store = ListeningStore::Open();
  if (*star == "1") store.Star(user, group.kind, group.id, Now());
  if (*star == "0") store.Unstar(user, group.kind, group.id);
  WriteJson(200, GroupStateOf(store, user, group));
}

// Starred albums or artists the user's libraries still hold, newest first;
// "total" counts the marks, one gone from the library included.
Json::Value StarredGroups(const std::string& user, ItemKind kind, const ListeningPage& page) {
  CatalogScope scope = CatalogScopeOf(user);
  Json::Value items(Json::arrayValue);
  for (const Listening& listening : page.items) {
    std::optional<RestId> id = ParseRestId(listening.item);
    if (!id) continue;
    if (kind == ItemKind::kAlbum && id->kind == RestIdKind::kAlbum) {
      if (std::optional<CatalogAlbum> album = CatalogFindAlbum(scope, id->name, id->artist))
        items.append(AlbumGroupItem(*album));
    } else if (kind == ItemKind::kArtist && id->kind == RestIdKind::kArtist) {
      if (std::optional<CatalogArtist> artist = CatalogFindArtist(scope, id->name))
        items.append(GroupItem(artist->name, artist->name, artist->songs));
    }
  }
  for (Json::Value& item : items) item["starred"] = true;
  return items;
}

void List(const Request& request, const std::string& user, const std::string& list) {
  int offset = NumberParam(request, "offset", 0, 0, 1000000000);
  int limit = NumberParam(request, "limit", kDefaultLimit, 1, kMaxLimit);
  ListeningStore store = ListeningStore::Open();
  if (std::optional<std::string> kind = request.Param("kind")) {
    if (list != "favourites" || (*kind != "album" && *kind != "artist"))
      throw HttpError(400, "\"kind\" is album or artist, of favourites.");
    ItemKind itemKind = *kind == "album" ? ItemKind::kAlbum : ItemKind::kArtist;
    ListeningPage page = store.Starred(user, itemKind, offset, limit);
    Json::Value body;
    body["list"] = list;
    body["kind"] = *kind;
    body["offset"] = offset;
    body["limit"] = limit;
    body["total"] = static_cast<Json::Int64>(page.total);
    body["items"] = StarredGroups(user, itemKind, page);
    WriteJson(200, body);
    return;
  }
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
    if (std::optional<Group> group = RequestedGroup(request, user.name)) {
      WriteJson(200, GroupStateOf(ListeningStore::Open(), user.name, *group));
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
  if (std::optional<Group> group = RequestedGroup(request, user.name)) {
    ChangeGroup(request, user.name, *group);
    return;
  }
  Change(request, user.name);
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::ListeningProgram, tunora_web::SavedRoot::kDrop); }

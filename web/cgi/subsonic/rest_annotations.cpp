// star, unstar, setRating and scrobble, and getStarred2: what the user does
// with the music, in the listening store the page's listening.cgi shares.
// Only what the user's own libraries hold is marked, counted or listed.
#include <time.h>

#include "web/cgi/frame/http_error.h"
#include "web/cgi/subsonic/rest_endpoints.h"
#include "web/cgi/subsonic/rest_items.h"
#include "web/cgi/subsonic/rest_lookup.h"
#include "web/cgi/subsonic/rest_marks.h"

namespace tunora_web {
namespace {

// The most starred items of a kind getStarred2 lists.
constexpr int64_t kMaxStarred = 1000;

struct Item {
  ItemKind kind;
  std::string id;
};

// An id of "id" may name a song, an album or an artist (the folder-style
// apps star folders); albumId and artistId name only those. Each must be
// the user's to see.
Item CheckedItem(const RestCall& call, const CatalogScope& scope, const std::string& text, bool anyKind,
                 RestIdKind only) {
  std::optional<RestId> id = ParseRestId(text);
  if (!id || (!anyKind && id->kind != only)) throw RestError(kRestNotFound, "There is nothing of that id.");
  switch (id->kind) {
    case RestIdKind::kSong:
      FindRestSong(scope, call.user(), *id);
      return Item{ItemKind::kSong, text};
    case RestIdKind::kAlbum:
      FindRestAlbum(scope, *id);
      return Item{ItemKind::kAlbum, text};
    case RestIdKind::kArtist:
      FindRestArtist(scope, *id);
      return Item{ItemKind::kArtist, text};
    default:
      throw RestError(kRestNotFound, "Only songs, albums and artists are starred or rated.");
  }
}

std::vector<Item> StarredItems(const RestCall& call) {
  CatalogScope scope = ScopeOf(call);
  std::vector<Item> items;
  for (const std::string& id : call.Values("id"))
    items.push_back(CheckedItem(call, scope, id, true, RestIdKind::kSong));
  for (const std::string& id : call.Values("albumId"))
    items.push_back(CheckedItem(call, scope, id, false, RestIdKind::kAlbum));
  for (const std::string& id : call.Values("artistId"))
    items.push_back(CheckedItem(call, scope, id, false, RestIdKind::kArtist));
  if (items.empty()) throw RestError(kRestMissingParameter, "Required parameter \"id\" is missing.");
  return items;
}

// The store's refusals (an id too long, a rating out of range) in the API's terms.
template <typename Step>
void Stored(Step step) {
  try {
    step();
  } catch (const HttpError& error) {
    if (error.status() == 400) throw RestError(kRestGeneric, error.what());
    throw;
  }
}

// A scrobble's "time": milliseconds since the epoch; a time ahead of now
// (a phone's clock) counts as now.
int64_t PlayedAt(const std::string& text, int64_t now) {
  RestCall one("", {{"time", text}});
  return std::min<int64_t>(one.Number("time", now * 1000, 0, 253402300799999) / 1000, now);
}

}  // namespace

void Star(const RestCall& call, RestNode&) {
  std::vector<Item> items = StarredItems(call);
  ListeningMarks marks(call.user());
  int64_t now = time(nullptr);
  Stored([&] {
    for (const Item& item : items) marks.store().Star(call.user(), item.kind, item.id, now);
  });
}

void Unstar(const RestCall& call, RestNode&) {
  std::vector<Item> items = StarredItems(call);
  ListeningMarks marks(call.user());
  Stored([&] {
    for (const Item& item : items) marks.store().Unstar(call.user(), item.kind, item.id);
  });
}

void SetRating(const RestCall& call, RestNode&) {
  CatalogScope scope = ScopeOf(call);
  Item item = CheckedItem(call, scope, call.Required("id"), true, RestIdKind::kSong);
  call.Required("rating");
  int rating = static_cast<int>(call.Number("rating", 0, 0, kMaxRating));
  ListeningMarks marks(call.user());
  Stored([&] { marks.store().Rate(call.user(), item.kind, item.id, rating); });
}

// submission=false marks now playing; true (the default) counts one play at
// "time" (milliseconds, one per id when given) or now.
void Scrobble(const RestCall& call, RestNode&) {
  CatalogScope scope = ScopeOf(call);
  std::vector<std::string> ids = call.Values("id");
  if (ids.empty()) throw RestError(kRestMissingParameter, "Required parameter \"id\" is missing.");
  std::vector<std::string> times = call.Values("time");
  bool submission = call.Flag("submission", true);
  std::vector<CatalogSong> songs;
  for (const std::string& id : ids)
    songs.push_back(FindRestSong(scope, call.user(), RestIdOf(id, RestIdKind::kSong)));
  int64_t now = time(nullptr);
  ListeningMarks marks(call.user());
  std::string client = call.Param("c").value_or("");
  Stored([&] {
    for (size_t i = 0; i < ids.size(); ++i) {
      if (!submission) {
        marks.store().SetNowPlaying(call.user(), ids[i], client, now);
        continue;
      }
      int64_t at = i < times.size() ? PlayedAt(times[i], now) : now;
      marks.store().CountPlay(call.user(), ids[i], songs[i].album, AlbumArtistOf(songs[i]), at);
    }
  });
}

void GetStarred2(const RestCall& call, RestNode& response) {
  CatalogScope scope = ScopeOf(call);
  RestNode& starred = response.Child("starred2");
  starred.List("artist");
  starred.List("album");
  starred.List("song");
  ListeningMarks marks(call.user());
  // What is starred but no longer in the user's libraries is left out.
  for (const Listening& entry : marks.store().Starred(call.user(), ItemKind::kArtist, 0, kMaxStarred).items) {
    std::optional<RestId> id = ParseRestId(entry.item);
    if (!id || id->kind != RestIdKind::kArtist) continue;
    if (std::optional<CatalogArtist> artist = CatalogFindArtist(scope, id->name))
      FillArtist(starred.Add("artist"), *artist, marks);
  }
  for (const Listening& entry : marks.store().Starred(call.user(), ItemKind::kAlbum, 0, kMaxStarred).items) {
    std::optional<RestId> id = ParseRestId(entry.item);
    if (!id || id->kind != RestIdKind::kAlbum) continue;
    if (std::optional<CatalogAlbum> album = CatalogFindAlbum(scope, id->name, id->artist))
      FillAlbum(starred.Add("album"), *album, marks);
  }
  for (const Listening& entry : marks.store().Starred(call.user(), ItemKind::kSong, 0, kMaxStarred).items) {
    std::optional<RestId> id = ParseRestId(entry.item);
    if (!id || id->kind != RestIdKind::kSong) continue;
    if (std::optional<CatalogSong> song = CatalogFindSong(scope, id->personal ? call.user() : "", id->number))
      FillSong(starred.Add("song"), *song, marks);
  }
}

std::vector<CatalogAlbum> ListenedAlbums(const std::string& user, const CatalogScope& scope,
                                         const std::string& type, uint32_t offset, uint32_t size,
                                         ListeningMarks& marks) {
  std::vector<CatalogAlbum> albums;
  if (type == "starred") {
    for (const Listening& entry : marks.store().Starred(user, ItemKind::kAlbum, offset, size).items) {
      std::optional<RestId> id = ParseRestId(entry.item);
      if (!id || id->kind != RestIdKind::kAlbum) continue;
      if (std::optional<CatalogAlbum> album = CatalogFindAlbum(scope, id->name, id->artist))
        albums.push_back(*album);
    }
    return albums;
  }
  AlbumPlaysPage plays = type == "recent" ? marks.store().RecentAlbums(user, offset, size)
                                          : marks.store().FrequentAlbums(user, offset, size);
  for (const AlbumPlays& played : plays.items)
    if (std::optional<CatalogAlbum> album = CatalogFindAlbum(scope, played.album, played.artist))
      albums.push_back(*album);
  return albums;
}

}  // namespace tunora_web

// getPlaylists, getPlaylist, createPlaylist, updatePlaylist and
// deletePlaylist on the playlist files the page edits (playlist_files.h):
// the same folders, locks and rules. An app sees the entries that play for
// its user; songIndexToRemove counts those, as the app got them. A playlist's
// id is its lasting number (playlist_numbers.h), so an app keeps it across a
// rename. Anyone may add to a shared playlist; only its creator or an
// administrator removes, replaces or moves its songs, renames or deletes it.
#include <sys/stat.h>

#include <memory>

#include "tunora_iphone.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/root_helper.h"
#include "web/cgi/playlists/playlist_files.h"
#include "web/cgi/playlists/playlist_name.h"
#include "web/cgi/playlists/playlist_numbers.h"
#include "web/cgi/songs/media_lookup.h"
#include "web/cgi/songs/song_file.h"
#include "web/cgi/subsonic/rest_endpoints.h"
#include "web/cgi/subsonic/rest_items.h"
#include "web/cgi/subsonic/rest_lookup.h"
#include "web/cgi/subsonic/rest_marks.h"

namespace tunora_web {
namespace {

// At most as many as the page adds at once.
constexpr size_t kMaxAdded = 500;

// The page's errors in the API's terms for a change of a playlist the user
// sees: a change only others may make is not allowed, a refused name says why.
template <typename Step>
auto Translated(Step step) -> decltype(step()) {
  try {
    return step();
  } catch (const HttpError& error) {
    // A shared playlist only its creator or an administrator renames or deletes.
    if (error.status() == 403) throw RestError(kRestNotAllowed, error.what());
    if (error.status() == 404) throw RestError(kRestNotFound, "There is no such playlist.");
    // A refused name, a playlist gone while it was being changed.
    if (error.status() == 400) throw RestError(kRestGeneric, error.what());
    throw;
  }
}

bool IsAdministrator(const std::string& user) {
  std::optional<CatalogUser> info = CatalogFindUser(user);
  return info && info->administrator;
}

// The playlist the value names among the user's: error 70 for any other
// (none of that name, another user's personal one).
std::unique_ptr<PlaylistFile> OpenPlaylist(const std::string& user, const std::string& value) {
  try {
    return std::make_unique<PlaylistFile>(user, value, IsAdministrator(user));
  } catch (const HttpError& error) {
    if (error.status() == 400 || error.status() == 403 || error.status() == 404)
      throw RestError(kRestNotFound, "There is no such playlist.");
    throw;
  }
}

std::string ValueOf(const std::string& text) {
  RestId id = RestIdOf(text, RestIdKind::kPlaylist);
  std::optional<std::string> value = id.name;
  if (id.name.empty()) value = Translated([&] { return PlaylistNumbers::Open().ValueOf(id.number); });
  if (!value || !ParsePlaylistValue(*value)) throw RestError(kRestNotFound, "There is no such playlist.");
  return *value;
}

// The lasting numbers of the values, given now to those without one.
std::vector<uint64_t> NumbersOf(const std::vector<std::string>& values) {
  return Translated([&] {
    PlaylistNumbers numbers = PlaylistNumbers::Open();
    std::vector<uint64_t> given;
    for (const std::string& value : values) given.push_back(numbers.NumberOf(value));
    numbers.Save();
    return given;
  });
}

// The entries that play for the user, each with its place in the file.
struct Playable {
  size_t index;
  CatalogSong song;
};

// changed, when given, receives the file's modification time.
std::vector<Playable> PlayableEntries(const std::string& user, const CatalogScope& scope,
                                      const PlaylistFile& playlist, int64_t* changed = nullptr) {
  std::vector<Playable> playable;
  struct stat status = {};
  PlaylistEntries entries = playlist.ReadResolved(&status);
  if (changed != nullptr) *changed = static_cast<int64_t>(status.st_mtime);
  for (size_t i = 0; i < entries.size(); ++i) {
    std::optional<SongFile> song = OpenPlaylistEntry(user, *entries[i]);
    if (!song) continue;
    std::optional<CatalogSong> listed =
        CatalogFindSong(scope, song->library() == SongLibrary::kPersonal ? user : "", song->record().ulID);
    if (listed) playable.push_back(Playable{i, *listed});
  }
  return playable;
}

void FillPlaylist(RestNode& node, const std::string& user, const PlaylistId& id, uint64_t number,
                  const std::vector<Playable>& entries, int64_t changed) {
  uint64_t duration = 0;
  for (const Playable& entry : entries) duration += entry.song.duration;
  node.Set("id", PlaylistRestId(number))
      .Set("name", id.name)
      .Set("owner", id.shared() ? "" : user)
      .Set("public", id.shared())
      .Set("songCount", static_cast<Json::UInt64>(entries.size()))
      .Set("duration", static_cast<Json::UInt64>(duration))
      // The file keeps no time of its making: its last change stands for both.
      .Set("created", IsoTime(changed))
      .Set("changed", IsoTime(changed));
  if (!entries.empty())
    node.Set("coverArt", SongRestId(!entries.front().song.owner.empty(), entries.front().song.id));
}

void FillPlaylistWithEntries(RestNode& node, ListeningMarks& marks, const std::string& user,
                             const CatalogScope& scope, const PlaylistFile& playlist) {
  int64_t changed = 0;
  std::vector<Playable> entries = PlayableEntries(user, scope, playlist, &changed);
  FillPlaylist(node, user, playlist.id(), NumbersOf({playlist.id().Value()}).front(), entries, changed);
  node.List("entry");
  for (const Playable& entry : entries) FillSong(node.Add("entry"), entry.song, marks);
}

// The songs to add, as media ids the user's libraries hold; error 70 for any other.
PlaylistEntries SongsToAdd(const RestCall& call, const std::vector<std::string>& texts) {
  if (texts.size() > kMaxAdded)
    throw RestError(kRestGeneric, "At most " + std::to_string(kMaxAdded) + " songs are added at once.");
  std::vector<std::string> ids;
  for (const std::string& text : texts) ids.push_back(MediaIdOfSong(RestIdOf(text, RestIdKind::kSong)));
  PlaylistEntries records;
  if (ids.empty()) return records;
  std::vector<MediaItem> items;
  try {
    items = ResolveMedia(call.user(), ids);
  } catch (const HttpError&) {
    throw RestError(kRestNotFound, "There is no such song in your music.");
  }
  for (MediaItem& item : items) {
    item.record->pNext = nullptr;
    records.push_back(std::move(item.record));
  }
  return records;
}

// The file's places of the entries the app counts, from the app's indexes.
std::vector<size_t> PlacesToRemove(const RestCall& call, const std::vector<Playable>& playable) {
  std::vector<size_t> places;
  for (const std::string& text : call.Values("songIndexToRemove")) {
    bool digits = !text.empty() && text.size() <= 9;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    if (!digits || std::stoul(text) >= playable.size())
      throw RestError(kRestGeneric, "\"songIndexToRemove\" is the place of an entry, from 0 to " +
                                        std::to_string(playable.empty() ? 0 : playable.size() - 1) + ".");
    places.push_back(playable[std::stoul(text)].index);
  }
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  return places;
}

// Appends songs and removes entries in one rewrite of the file, under its lock.
void Change(const RestCall& call, PlaylistFile& playlist, const CatalogScope& scope,
            const std::vector<std::string>& added, bool replace) {
  if (replace || !call.Values("songIndexToRemove").empty()) playlist.RequireMayRemoveEntries();
  PlaylistEntries adding = SongsToAdd(call, added);
  if (adding.empty() && call.Values("songIndexToRemove").empty() && !replace) return;
  // The places the app counts are taken from the file as it is under the lock.
  playlist.LockForEdit();
  std::vector<size_t> removing = PlacesToRemove(call, PlayableEntries(call.user(), scope, playlist));
  PlaylistEntries entries = playlist.ReadForEdit();
  if (replace) {
    entries.clear();
  } else {
    for (auto place = removing.rbegin(); place != removing.rend(); ++place)
      if (*place < entries.size()) entries.erase(entries.begin() + static_cast<long>(*place));
  }
  if (entries.size() + adding.size() > kMaxPlaylistEntries)
    throw RestError(kRestGeneric,
                    "A playlist holds at most " + std::to_string(kMaxPlaylistEntries) + " songs.");
  for (auto& record : adding) entries.push_back(std::move(record));
  playlist.Write(entries);
}

}  // namespace

void GetPlaylists(const RestCall& call, RestNode& response) {
  std::optional<std::string> username = call.Param("username");
  if (username && *username != call.user())
    throw RestError(kRestNotAllowed, "Only your own playlists are listed.");
  RestNode& list = response.Child("playlists");
  list.List("playlist");
  CatalogScope scope = ScopeOf(call);
  std::vector<PlaylistSummary> summaries = ListPlaylists(call.user());
  std::vector<std::string> values;
  for (const PlaylistSummary& summary : summaries) values.push_back(summary.id.Value());
  // Numbered first, so the record's lock is not held while the files are read.
  std::vector<uint64_t> numbers = NumbersOf(values);
  for (size_t i = 0; i < summaries.size(); ++i) {
    Translated([&] {
      std::unique_ptr<PlaylistFile> playlist = OpenPlaylist(call.user(), values[i]);
      int64_t changed = 0;
      std::vector<Playable> entries = PlayableEntries(call.user(), scope, *playlist, &changed);
      FillPlaylist(list.Add("playlist"), call.user(), playlist->id(), numbers[i], entries, changed);
      return 0;
    });
  }
}

void GetPlaylist(const RestCall& call, RestNode& response) {
  ListeningMarks marks(call.user());
  std::string value = ValueOf(call.Required("id"));
  Translated([&] {
    std::unique_ptr<PlaylistFile> playlist = OpenPlaylist(call.user(), value);
    FillPlaylistWithEntries(response.Child("playlist"), marks, call.user(), ScopeOf(call), *playlist);
    return 0;
  });
}

// With name, a new personal playlist of the songs; with playlistId, that
// playlist's songs replaced.
void CreatePlaylist(const RestCall& call, RestNode& response) {
  ListeningMarks marks(call.user());
  CatalogScope scope = ScopeOf(call);
  std::vector<std::string> songs = call.Values("songId");
  std::optional<std::string> existing = call.Param("playlistId");
  std::string value;
  if (existing) {
    value = ValueOf(*existing);
    Translated([&] {
      std::unique_ptr<PlaylistFile> playlist = OpenPlaylist(call.user(), value);
      Change(call, *playlist, scope, songs, true);
      return 0;
    });
  } else {
    std::string name = call.Required("name");
    Translated([&] {
      name = PlaylistNameToCreate(call.user(), false, name);
      return 0;
    });
    SongsToAdd(call, songs);  // every id checked before anything is made
    std::string path;
    if (CreateEmptyPlaylist(name, path, call.user(), 0) != TUNORA_PLAYLIST_CREATED)
      throw RestError(kRestGeneric, "The playlist could not be created.");
    std::optional<PlaylistId> id = PlaylistIdOfPath(call.user(), path);
    if (!id) throw RestError(kRestGeneric, "The playlist could not be created.");
    value = id->Value();
    Translated([&] {
      std::unique_ptr<PlaylistFile> playlist = OpenPlaylist(call.user(), value);
      Change(call, *playlist, scope, songs, false);
      return 0;
    });
  }
  Translated([&] {
    std::unique_ptr<PlaylistFile> playlist = OpenPlaylist(call.user(), value);
    FillPlaylistWithEntries(response.Child("playlist"), marks, call.user(), scope, *playlist);
    return 0;
  });
}

void UpdatePlaylist(const RestCall& call, RestNode&) {
  std::string value = ValueOf(call.Required("playlistId"));
  std::optional<std::string> name = call.Param("name");
  CatalogScope scope = ScopeOf(call);
  Translated([&] {
    std::unique_ptr<PlaylistFile> playlist = OpenPlaylist(call.user(), value);
    // A rename that will be refused changes nothing else either.
    if (name && NormalisedPlaylistName(*name) != playlist->id().name && !playlist->MayRemove())
      throw RestError(kRestNotAllowed,
                      "Only the user who made this shared playlist, or an administrator, may rename it.");
    Change(call, *playlist, scope, call.Values("songIdToAdd"), false);
    if (name && *name != playlist->id().name) {
      CheckPlaylistName(NormalisedPlaylistName(*name));
      playlist->LockForEdit();
      playlist->Rename(*name);
    }
    return 0;
  });
}

void DeletePlaylist(const RestCall& call, RestNode&) {
  std::string value = ValueOf(call.Required("id"));
  Translated([&] {
    std::unique_ptr<PlaylistFile> playlist = OpenPlaylist(call.user(), value);
    playlist->LockForEdit();
    playlist->Delete();
    return 0;
  });
}

}  // namespace tunora_web

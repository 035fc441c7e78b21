// POST playlist.cgi: with name and shared, a new empty playlist of the
// session's user under the name the library picks ("Mix", then "Mix(1)",
// ...); with playlist=V, one change of that playlist: add=IDS, remove=INDEX,
// move=INDEX&to=INDEX, rename=NAME or delete=1.
#include "tunora_iphone.h"
#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/playlists/playlist_files.h"
#include "web/cgi/playlists/playlist_name.h"
#include "web/cgi/session/session_check.h"
#include "web/cgi/songs/media_ids.h"
#include "web/cgi/songs/media_lookup.h"

namespace tunora_web {
namespace {

// At most as many as a queue holds.
constexpr size_t kMaxAdded = 500;

void Create(const Request& request, const SessionUser& user) {
  std::string wanted = request.RequiredParam("name");
  std::string sharedText = request.Param("shared").value_or("0");
  if (sharedText != "0" && sharedText != "1") throw HttpError(400, "\"shared\" is 1 or 0.");
  bool shared = sharedText == "1";
  std::string name = PlaylistNameToCreate(user.name, shared, wanted);

  std::string path;
  if (IPhoneCreateEmptyPlaylist(name, path, user.name, shared ? 1 : 0) != TUNORA_PLAYLIST_CREATED)
    throw HttpError(503, "The playlist could not be created.");
  std::optional<PlaylistId> id = PlaylistIdOfPath(user.name, path);
  if (shared && id) {
    // The playlist stands either way; without its creator on record only an
    // administrator may rename or delete it.
    try {
      PlaylistFile created(user.name, id->Value(), user.administrator);
      created.LockForEdit();
      created.RecordCreator();
    } catch (const HttpError& error) {
      TUNORA_WEB_LOG("the creator of shared playlist %s is not on record: %s", id->name.c_str(),
                     error.what());
    }
  }
  // The file's path stays on the server.
  Json::Value body;
  body["name"] = name;
  body["shared"] = shared;
  body["folder"] = shared ? "shared" : "personal";
  if (id) body["playlist"] = id->Value();
  WriteJson(200, body);
}

// An entry's place in the playlist: 0 to count - 1.
size_t IndexParam(const Request& request, const char* name, size_t count) {
  std::string text = request.RequiredParam(name);
  bool digits = !text.empty() && text.size() <= 9;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  if (!digits || std::stoul(text) >= count)
    throw HttpError(400, std::string("\"") + name + "\" is the place of an entry, from 0 to " +
                             std::to_string(count == 0 ? 0 : count - 1) + ".");
  return std::stoul(text);
}

void Add(const Request& request, const SessionUser& user, PlaylistEntries& entries) {
  std::vector<std::string> ids = SplitIdList(request.RequiredParam("add"));
  if (ids.empty()) throw HttpError(400, "Name the songs to add.");
  if (ids.size() > kMaxAdded)
    throw HttpError(400, "At most " + std::to_string(kMaxAdded) + " songs are added at once.");
  for (const std::string& id : ids) {
    MediaKind kind = KindOfMediaId(id);
    if (kind != MediaKind::kSharedSong && kind != MediaKind::kPersonalSong)
      throw HttpError(400, "Only songs go into a playlist: \"" + id.substr(0, 80) + "\" is none.");
  }
  if (entries.size() + ids.size() > kMaxPlaylistEntries)
    throw HttpError(400, "A playlist holds at most " + std::to_string(kMaxPlaylistEntries) + " songs.");
  for (MediaItem& item : ResolveMedia(user.name, ids)) {
    item.record->pNext = nullptr;
    entries.push_back(std::move(item.record));
  }
}

void Edit(const Request& request, const SessionUser& user) {
  std::vector<std::string> actions;
  for (const char* action : {"add", "remove", "move", "rename", "delete"})
    if (request.Param(action)) actions.push_back(action);
  if (actions.size() != 1)
    throw HttpError(400, "Say one change: add, remove, move (with to), rename or delete.");
  const std::string& action = actions.front();

  if (action == "delete" && request.Param("delete") != "1") throw HttpError(400, "\"delete\" is 1.");

  PlaylistFile playlist(user.name, request.RequiredParam("playlist"), user.administrator);
  playlist.LockForEdit();
  if (action == "delete") {
    playlist.Delete();
    Json::Value body;
    body["deleted"] = true;
    WriteJson(200, body);
    return;
  }
  size_t count = 0;
  if (action == "rename") {
    playlist.Rename(request.RequiredParam("rename"));
    count = playlist.ReadResolved().size();
  } else {
    // Anyone who sees a shared playlist may add to it; taking songs out or
    // reordering them is its creator's (or an administrator's) to do.
    if (action != "add") playlist.RequireMayRemoveEntries();
    PlaylistEntries entries = playlist.ReadForEdit();
    if (action == "add") {
      Add(request, user, entries);
    } else if (action == "remove") {
      entries.erase(entries.begin() + static_cast<long>(IndexParam(request, "remove", entries.size())));
    } else {
      size_t from = IndexParam(request, "move", entries.size());
      size_t to = IndexParam(request, "to", entries.size());
      std::unique_ptr<_PLAYLIST_REC> moved = std::move(entries[from]);
      entries.erase(entries.begin() + static_cast<long>(from));
      entries.insert(entries.begin() + static_cast<long>(to), std::move(moved));
    }
    playlist.Write(entries);
    count = entries.size();
  }
  Json::Value body;
  body["playlist"] = playlist.id().Value();
  body["name"] = playlist.id().name;
  body["shared"] = playlist.id().shared();
  body["count"] = static_cast<Json::UInt64>(count);
  WriteJson(200, body);
}

void Playlist(const Request& request) {
  RequireMethod(request, "POST");
  RequireNoPathInfo(request);
  RequireSameOrigin();
  SessionUser user = RequireSession(request);
  if (request.Param("playlist")) {
    Edit(request, user);
  } else {
    Create(request, user);
  }
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Playlist); }

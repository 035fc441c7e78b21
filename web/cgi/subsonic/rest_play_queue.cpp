// savePlayQueue and getPlayQueue: the queue a user left in one app (or on
// the page, which keeps it in the same store), picked up in another.
#include <sys/time.h>

#include "web/cgi/subsonic/rest_endpoints.h"
#include "web/cgi/subsonic/rest_items.h"
#include "web/cgi/subsonic/rest_lookup.h"
#include "web/cgi/subsonic/rest_marks.h"

namespace tunora_web {
namespace {

int64_t NowMs() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

}  // namespace

// No id clears the saved queue. Every id must be a song the user may see.
void SavePlayQueue(const RestCall& call, RestNode&) {
  PlayQueue queue;
  queue.songs = call.Values("id");
  if (queue.songs.size() > kMaxPlayQueueSongs)
    throw RestError(kRestGeneric, "A queue holds at most " + std::to_string(kMaxPlayQueueSongs) + " songs.");
  if (!queue.songs.empty()) {
    queue.current = call.Required("current");
    queue.positionMs = call.Number("position", 0, 0, INT64_C(999999999999));
    CatalogScope scope = ScopeOf(call);
    for (const std::string& id : queue.songs)
      FindRestSong(scope, call.user(), RestIdOf(id, RestIdKind::kSong));
  }
  queue.changedMs = NowMs();
  queue.changedBy = call.Param("c").value_or("");
  ListeningMarks marks(call.user());
  marks.store().SavePlayQueue(call.user(), queue);
}

// Nothing saved answers no playQueue. Songs the user can no longer see are
// left out; when the current one is among them the queue starts again at
// its first song.
void GetPlayQueue(const RestCall& call, RestNode& response) {
  ListeningMarks marks(call.user());
  PlayQueue queue = marks.store().PlayQueueOf(call.user());
  if (queue.changedMs == 0) return;
  CatalogScope scope = ScopeOf(call);
  RestNode& node = response.Child("playQueue");
  node.Set("username", call.user());
  node.Set("changed", IsoTime(queue.changedMs / 1000));
  node.Set("changedBy", queue.changedBy);
  node.List("entry");
  std::string current;
  std::string first;
  for (const std::string& id : queue.songs) {
    std::optional<RestId> parsed = ParseRestId(id);
    if (!parsed || parsed->kind != RestIdKind::kSong) continue;
    std::optional<CatalogSong> song =
        CatalogFindSong(scope, parsed->personal ? call.user() : "", parsed->number);
    if (!song) continue;
    FillSong(node.Add("entry"), *song, marks);
    if (first.empty()) first = id;
    if (id == queue.current) current = id;
  }
  if (first.empty()) return;
  node.Set("current", current.empty() ? first : current);
  node.Set("position", static_cast<Json::Int64>(current.empty() ? 0 : queue.positionMs));
}

}  // namespace tunora_web

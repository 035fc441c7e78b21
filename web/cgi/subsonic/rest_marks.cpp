#include "web/cgi/subsonic/rest_marks.h"

#include "web/cgi/subsonic/rest_items.h"

namespace tunora_web {

ListeningStore& ListeningMarks::opened() {
  if (!store_) store_.emplace(ListeningStore::Open());
  return *store_;
}

ListeningStore& ListeningMarks::store() {
  reading_.reset();
  return opened();
}

void ListeningMarks::Mark(RestNode& node, ItemKind kind, const std::string& item) {
  if (!reading_) reading_.emplace(opened());
  Listening listening = opened().Of(user_, kind, item);
  if (listening.starred) node.Set("starred", IsoTime(listening.starredAt));
  if (listening.rating > 0) node.Set("userRating", listening.rating);
  if (kind == ItemKind::kSong) {
    node.Set("playCount", static_cast<Json::Int64>(listening.plays));
    if (listening.lastPlayed > 0) node.Set("played", IsoTime(listening.lastPlayed));
  }
}

}  // namespace tunora_web

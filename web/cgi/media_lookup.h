// Media ids resolved for the session's user by the library: the records of
// the queue, and the one record behind a stream or a cover.
#ifndef TUNORA_WEB_MEDIA_LOOKUP_H
#define TUNORA_WEB_MEDIA_LOOKUP_H

#include <memory>
#include <string>
#include <vector>

#include "platform/playlist_rec.h"

namespace tunora_web {

struct MediaItem {
  std::string id;  // as the client sent it
  std::unique_ptr<_PLAYLIST_REC> record;
};

// One item per id, in the ids' order. Throws HttpError 400 naming the ids
// that are malformed or that the user's libraries do not hold.
std::vector<MediaItem> ResolveMedia(const std::string& user, const std::vector<std::string>& ids);

// The record of one song or playlist entry; 400 for a malformed id, a
// station, or an id the user's libraries do not hold (another user's
// personal song is just that).
std::unique_ptr<_PLAYLIST_REC> ResolvePlayable(const std::string& user, const std::string& id);

}  // namespace tunora_web

#endif

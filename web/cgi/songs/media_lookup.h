// Media ids resolved for the session's user by the library: the records of
// the queue. The file behind a song is reached through song_file.h only.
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

// The library's records for an id list of checked ids, in its order; it
// leaves out ids it cannot resolve and blanks songs it does not find.
std::vector<std::unique_ptr<_PLAYLIST_REC>> ResolveIdList(const std::string& user, const std::string& list);

}  // namespace tunora_web

#endif

// Whole answers of the calls an app's sync repeats (getArtists,
// getIndexes, getAlbumList2 but its random lists), kept in the state
// folder under a name made of everything the answer depends on: the call
// and its parameters (the credentials aside), the format, the user and the
// user's scope, the catalogue's version and the listening store's. A
// change to any of these names another answer, so a kept one is never
// stale; the name is also the answer's ETag, for 304s to If-None-Match.
#ifndef TUNORA_WEB_REST_KEPT_ANSWERS_H
#define TUNORA_WEB_REST_KEPT_ANSWERS_H

#include <optional>
#include <string>

#include "web/cgi/subsonic/rest_call.h"

namespace tunora_web {

// The name the answer of endpoint is kept under (format: what tells the
// formats apart, the callback included), or "" for a call whose answers
// are not kept.
std::string KeptAnswerName(const std::string& endpoint, const RestCall& call, const std::string& format);

// The kept answer of that name, if any (the state folder unusable: none).
std::optional<std::string> FindKeptAnswer(const std::string& name);
void KeepAnswer(const std::string& name, const std::string& answer);

// Whether an If-None-Match header's value names the ETag.
bool MatchesETag(const std::string& ifNoneMatch, const std::string& etag);

}  // namespace tunora_web

#endif

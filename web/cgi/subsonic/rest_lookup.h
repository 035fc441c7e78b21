// The ids of a call resolved in the user's own libraries: anything they do
// not hold is "not found" (70), whether it exists elsewhere or not.
#ifndef TUNORA_WEB_REST_LOOKUP_H
#define TUNORA_WEB_REST_LOOKUP_H

#include <string>

#include "web/cgi/catalog/music_catalog.h"
#include "web/cgi/subsonic/rest_call.h"
#include "web/cgi/subsonic/rest_ids.h"

namespace tunora_web {

CatalogScope ScopeOf(const RestCall& call);

// The id parsed and of kind; error 70 otherwise.
RestId RestIdOf(const std::string& text, RestIdKind kind);

CatalogSong FindRestSong(const CatalogScope& scope, const std::string& user, const RestId& id);
CatalogAlbum FindRestAlbum(const CatalogScope& scope, const RestId& id);
CatalogArtist FindRestArtist(const CatalogScope& scope, const RestId& id);

}  // namespace tunora_web

#endif

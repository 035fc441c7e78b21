// The ids of a call resolved in the user's own libraries: anything they do
// not hold is "not found" (70), whether it exists elsewhere or not.
#ifndef TUNORA_WEB_REST_LOOKUP_H
#define TUNORA_WEB_REST_LOOKUP_H

#include <string>

#include "tunora_sim/admin.h"
#include "web/cgi/subsonic/rest_call.h"
#include "web/cgi/subsonic/rest_ids.h"

namespace tunora_web {

tunora_sim::CatalogScope ScopeOf(const RestCall& call);

// The id parsed and of kind; error 70 otherwise.
RestId RestIdOf(const std::string& text, RestIdKind kind);

tunora_sim::ListedSong FindRestSong(const tunora_sim::CatalogScope& scope, const std::string& user,
                                    const RestId& id);
tunora_sim::CatalogAlbum FindRestAlbum(const tunora_sim::CatalogScope& scope, const RestId& id);
tunora_sim::CatalogArtist FindRestArtist(const tunora_sim::CatalogScope& scope, const RestId& id);

}  // namespace tunora_web

#endif

#include "web/cgi/subsonic/rest_lookup.h"

#include "web/cgi/catalog/music_catalog.h"

namespace tunora_web {

tunora_sim::CatalogScope ScopeOf(const RestCall& call) { return CatalogScopeOf(call.user()); }

RestId RestIdOf(const std::string& text, RestIdKind kind) {
  std::optional<RestId> id = ParseRestId(text);
  if (!id || id->kind != kind) throw RestError(kRestNotFound, "There is nothing of that id.");
  return *id;
}

tunora_sim::ListedSong FindRestSong(const tunora_sim::CatalogScope& scope, const std::string& user,
                                    const RestId& id) {
  std::optional<tunora_sim::ListedSong> song =
      tunora_sim::CatalogFindSong(scope, id.personal ? user : "", id.number);
  if (!song) throw RestError(kRestNotFound, "There is no such song in your music.");
  return *song;
}

tunora_sim::CatalogAlbum FindRestAlbum(const tunora_sim::CatalogScope& scope, const RestId& id) {
  std::optional<tunora_sim::CatalogAlbum> album = tunora_sim::CatalogFindAlbum(scope, id.name, id.artist);
  if (!album) throw RestError(kRestNotFound, "There is no such album in your music.");
  return *album;
}

tunora_sim::CatalogArtist FindRestArtist(const tunora_sim::CatalogScope& scope, const RestId& id) {
  std::optional<tunora_sim::CatalogArtist> artist = tunora_sim::CatalogFindArtist(scope, id.name);
  if (!artist) throw RestError(kRestNotFound, "There is no such artist in your music.");
  return *artist;
}

}  // namespace tunora_web

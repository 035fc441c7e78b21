#include "web/cgi/subsonic/rest_lookup.h"

#include "web/cgi/catalog/music_catalog.h"

namespace tunora_web {

CatalogScope ScopeOf(const RestCall& call) { return CatalogScopeOf(call.user()); }

RestId RestIdOf(const std::string& text, RestIdKind kind) {
  std::optional<RestId> id = ParseRestId(text);
  if (!id || id->kind != kind) throw RestError(kRestNotFound, "There is nothing of that id.");
  return *id;
}

CatalogSong FindRestSong(const CatalogScope& scope, const std::string& user, const RestId& id) {
  std::optional<CatalogSong> song = CatalogFindSong(scope, id.personal ? user : "", id.number);
  if (!song) throw RestError(kRestNotFound, "There is no such song in your music.");
  return *song;
}

CatalogAlbum FindRestAlbum(const CatalogScope& scope, const RestId& id) {
  std::optional<CatalogAlbum> album = CatalogFindAlbum(scope, id.name, id.artist);
  if (!album) throw RestError(kRestNotFound, "There is no such album in your music.");
  return *album;
}

CatalogArtist FindRestArtist(const CatalogScope& scope, const RestId& id) {
  std::optional<CatalogArtist> artist = CatalogFindArtist(scope, id.name);
  if (!artist) throw RestError(kRestNotFound, "There is no such artist in your music.");
  return *artist;
}

}  // namespace tunora_web

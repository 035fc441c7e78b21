// GET search.cgi?q=TEXT[&limit=N]: the songs, albums and artists of the
// user's libraries whose texts hold TEXT, ignoring case and accents.
// {"songs":[song items],"albums":[group items],"artists":[group items]};
// a group item also says which browse list opens it ("by").
#include "web/cgi/catalog/catalog_items.h"
#include "web/cgi/catalog/music_catalog.h"
#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/session/session_check.h"

namespace tunora_web {
namespace {

constexpr int kDefaultLimit = 20;
constexpr int kMaxLimit = 100;
// Longer than any title a person types; the folded text is what is matched.
constexpr size_t kMaxQueryBytes = 200;

Json::Value GroupItems(const std::vector<SongGroup>& groups, const char* by, const char* unknown) {
  Json::Value items(Json::arrayValue);
  for (const SongGroup& group : groups) {
    Json::Value item = CoveredGroupItem(group.value.empty() ? unknown : group.value, group);
    item["by"] = by;
    items.append(item);
  }
  return items;
}

void Search(const Request& request) {
  RequireMethod(request, "GET");
  RequireNoPathInfo(request);
  SessionUser user = RequireSession(request);
  std::string text = request.Param("q").value_or("");
  if (text.empty()) throw HttpError(400, "Type what to search for.");
  if (text.size() > kMaxQueryBytes)
    throw HttpError(400, "A search is at most " + std::to_string(kMaxQueryBytes) + " bytes long.");
  int limit = NumberParam(request, "limit", kDefaultLimit, 1, kMaxLimit);

  CatalogMatches matches = SearchCatalog(CatalogScopeOf(user.name), text, static_cast<uint32_t>(limit));
  Json::Value songs(Json::arrayValue);
  for (const CatalogSong& song : matches.songs) songs.append(SongItem(song));
  Json::Value body;
  body["songs"] = songs;
  body["albums"] = GroupItems(matches.albums, "musiclib_music_album", "Unknown album");
  body["artists"] = GroupItems(matches.artists, "musiclib_music_aa", "Unknown artist");
  WriteJson(200, body);
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Search, tunora_web::SavedRoot::kDrop); }

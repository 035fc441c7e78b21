#include "web/cgi/songs/media_lookup.h"

#include <stdlib.h>

#include "host/id_list.h"
#include "tunora_iphone.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/songs/media_ids.h"

namespace tunora_web {
namespace {

// A record the library leaves blank stands for an id it could not find.
bool Found(MediaKind kind, const _PLAYLIST_REC& record) {
  if (kind == MediaKind::kSharedSong || kind == MediaKind::kPersonalSong) return record.ulID != 0;
  return record.szPath[0] != '\0';
}

std::string Quoted(const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) text += (text.empty() ? "\"" : ", \"") + id.substr(0, 80) + "\"";
  return text;
}

}  // namespace

// Released record by record: each is its own heap block.
std::vector<std::unique_ptr<_PLAYLIST_REC>> ResolveIdList(const std::string& user, const std::string& list) {
  _PLAYLIST_REC* head = nullptr;
  int result = GetMediaListFromMixedIDList(user.c_str(), list.c_str(), &head);
  std::vector<std::unique_ptr<_PLAYLIST_REC>> records;
  while (head != nullptr) {
    _PLAYLIST_REC* next = head->pNext;
    head->pNext = nullptr;
    records.push_back(std::make_unique<_PLAYLIST_REC>(*head));
    free(head);
    head = next;
  }
  if (result != TUNORA_MEDIA_OK) throw std::runtime_error("the music library could not resolve the queue");
  return records;
}

std::vector<MediaItem> ResolveMedia(const std::string& user, const std::vector<std::string>& ids) {
  std::vector<MediaKind> kinds;
  std::vector<std::string> malformed;
  for (const std::string& id : ids) {
    kinds.push_back(KindOfMediaId(id));
    if (kinds.back() == MediaKind::kInvalid) malformed.push_back(id);
  }
  if (!malformed.empty()) throw HttpError(400, "Not a media id: " + Quoted(malformed) + ".");

  std::vector<std::unique_ptr<_PLAYLIST_REC>> records = ResolveIdList(user, tunora_host::JoinIdList(ids));
  // The library leaves a station or playlist entry it cannot resolve out of
  // the list; then only one id at a time tells which one it was.
  if (records.size() != ids.size()) {
    records.clear();
    for (const std::string& id : ids) {
      std::vector<std::unique_ptr<_PLAYLIST_REC>> one = ResolveIdList(user, id);
      records.push_back(one.size() == 1 ? std::move(one.front()) : nullptr);
    }
  }
  std::vector<MediaItem> items;
  std::vector<std::string> missing;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (records[i] == nullptr || !Found(kinds[i], *records[i]))
      missing.push_back(ids[i]);
    else
      items.push_back(MediaItem{ids[i], std::move(records[i])});
  }
  if (!missing.empty()) throw HttpError(400, "Not in your music: " + Quoted(missing) + ".");
  return items;
}

}  // namespace tunora_web

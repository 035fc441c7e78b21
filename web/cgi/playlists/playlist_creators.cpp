#include "web/cgi/playlists/playlist_creators.h"

#include <string.h>

#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/state/state_folder.h"
#include "web/cgi/state/state_text.h"

namespace tunora_web {
namespace {

constexpr char kFileName[] = "shared-playlist-creators";
// Far more than the lines of any appliance's shared playlists.
constexpr size_t kMaxBytes = 4 * 1024 * 1024;

[[noreturn]] void Unusable(const char* what, int error) {
  TUNORA_WEB_LOG("shared playlist creators %s/%s: %s%s%s", StateFolderPath().c_str(), kFileName, what,
                 error != 0 ? ": " : "", error != 0 ? strerror(error) : "");
  throw HttpError(503, "Shared playlists cannot be changed now; try again later.");
}

bool Plain(const std::string& text) { return text.find_first_of("\t\n") == std::string::npos; }

}  // namespace

PlaylistCreators PlaylistCreators::Load() {
  PlaylistCreators creators;
  std::string text = ReadStateText(kFileName, kMaxBytes, Unusable).value_or("");
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t tab = text.find('\t', start);
    if (tab < end) creators.creators_[text.substr(tab + 1, end - tab - 1)] = text.substr(start, tab - start);
    start = end + 1;
  }
  return creators;
}

std::optional<std::string> PlaylistCreators::CreatorOf(const std::string& name) const {
  auto found = creators_.find(name);
  if (found == creators_.end()) return std::nullopt;
  return found->second;
}

void PlaylistCreators::Set(const std::string& name, const std::string& user) {
  if (Plain(name) && Plain(user)) creators_[name] = user;
}

void PlaylistCreators::Forget(const std::string& name) { creators_.erase(name); }

void PlaylistCreators::Move(const std::string& oldName, const std::string& newName) {
  auto found = creators_.find(oldName);
  if (found == creators_.end()) {
    creators_.erase(newName);
    return;
  }
  std::string user = found->second;
  creators_.erase(found);
  creators_[newName] = user;
}

void PlaylistCreators::Save() const {
  std::string text;
  for (const auto& [name, user] : creators_) text += user + "\t" + name + "\n";
  ReplaceStateText(kFileName, text, Unusable);
}

}  // namespace tunora_web

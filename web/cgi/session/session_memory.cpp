#include "web/cgi/session/session_memory.h"

namespace tunora_web {

std::optional<std::string> SessionMemory::Recall(const SessionFileIdentity& file,
                                                 const std::string& sessionId) {
  if (!file_ || *file_ != file) return std::nullopt;
  auto found = users_.find(sessionId);
  if (found == users_.end()) return std::nullopt;
  return found->second;
}

void SessionMemory::Remember(const SessionFileIdentity& file, const std::string& sessionId,
                             const std::string& user) {
  if (!file_ || *file_ != file || users_.size() >= kRememberedSessions) {
    users_.clear();
    file_ = file;
  }
  users_[sessionId] = user;
}

}  // namespace tunora_web

// A worker's memory of the sessions it has checked: which user the
// library found for a session id, kept only while the session file stays
// the very file the library read (session_file_identity.h). Any change of
// the file, a login's or a logout's, forgets everything at the next
// request. It outlives the requests of a FastCGI worker on purpose, and
// holds names only: whether the user may still use the application, and is
// an administrator, is asked anew on every request.
#ifndef TUNORA_WEB_SESSION_MEMORY_H
#define TUNORA_WEB_SESSION_MEMORY_H

#include <optional>
#include <string>
#include <unordered_map>

#include "web/cgi/session/session_file_identity.h"

namespace tunora_web {

// Sessions remembered at most; a worker that meets more starts afresh, so
// its memory stays flat whatever the clients send.
constexpr size_t kRememberedSessions = 256;

class SessionMemory {
 public:
  // The user of sessionId when it was remembered for this very file.
  std::optional<std::string> Recall(const SessionFileIdentity& file, const std::string& sessionId);
  // The library found user for sessionId while the file was file.
  void Remember(const SessionFileIdentity& file, const std::string& sessionId, const std::string& user);

  size_t size() const { return users_.size(); }

 private:
  std::optional<SessionFileIdentity> file_;
  std::unordered_map<std::string, std::string> users_;
};

}  // namespace tunora_web

#endif

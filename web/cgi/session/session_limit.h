// The front end's bound on sessions. The library's sessions never expire,
// so the session file would only grow; a login beyond kMaxSessionsPerUser
// ends that user's oldest sessions, with the library's own logout.
#ifndef TUNORA_WEB_SESSION_LIMIT_H
#define TUNORA_WEB_SESSION_LIMIT_H

#include <string>
#include <vector>

namespace tunora_web {

constexpr size_t kMaxSessionsPerUser = 32;

// The session ids of user in the session file, oldest first (records are
// appended). Empty when the file cannot be read safely.
std::vector<std::string> SessionsOf(const std::string& user);

// Ends user's oldest sessions beyond kMaxSessionsPerUser, never keep.
void LimitSessions(const std::string& user, const std::string& keep);

}  // namespace tunora_web

#endif

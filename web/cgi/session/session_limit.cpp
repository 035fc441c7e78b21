#include "web/cgi/session/session_limit.h"

#include <errno.h>
#include <fcntl.h>

#include "host/plain_file.h"
#include "tunora_iphone.h"
#include "web/cgi/session/session_check.h"
#include "web/cgi/session/session_lock_queue.h"

namespace tunora_web {
namespace {

// Read at most this much: 65,536 records of the largest size. Records are
// appended, so a file larger still gives its oldest ones, which are those
// the limit ends.
constexpr size_t kMaxSessionText = 64 * 1024 * TUNORA_SESSION_RECORD_SIZE;

// The file's text, read as the library reads it: never through a link, and
// only a plain file of this account (or root's).
std::string SessionText() {
  tunora_host::PlainFile file =
      tunora_host::OpenPlainFile(AT_FDCWD, TUNORA_SESSION_FILE, O_RDONLY, tunora_host::OwnerRule::Own());
  std::string text;
  if (!file || (!tunora_host::ReadAll(file.fd(), text, kMaxSessionText) && errno != EFBIG)) return "";
  return text;
}

// A record's fields as the library splits them: at ':', empty pieces skipped.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  for (size_t start = 0; start < line.size();) {
    size_t colon = line.find(':', start);
    if (colon == std::string::npos) colon = line.size();
    if (colon > start) fields.push_back(line.substr(start, colon - start));
    start = colon + 1;
  }
  return fields;
}

}  // namespace

std::vector<std::string> SessionsOf(const std::string& user) {
  std::vector<std::string> ids;
  std::string text = SessionText();
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> fields = Fields(text.substr(start, end - start));
    if (fields.size() >= 3 && fields[1] == user && LooksLikeSessionId(fields[2])) ids.push_back(fields[2]);
    start = end + 1;
  }
  return ids;
}

void LimitSessions(const std::string& user, const std::string& keep) {
  std::vector<std::string> ids = SessionsOf(user);
  if (ids.size() <= kMaxSessionsPerUser) return;
  size_t excess = ids.size() - kMaxSessionsPerUser;
  for (size_t i = 0; i < ids.size() && excess > 0; ++i) {
    if (ids[i] == keep) continue;
    SessionLockQueue turnstile;
    // Another login may have ended it already: nothing to do then.
    TunoraIphoneLogout(ids[i].c_str());
    --excess;
  }
}

}  // namespace tunora_web

#include "web/cgi/session/session_file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tunora_iphone.h"

namespace tunora_web {
namespace {

// Timestamps come from a clock that moves in ticks of a few milliseconds on
// filesystems with nanosecond fields; whole seconds (or two) elsewhere,
// which shows as nanosecond fields of zero. A change is settled once more
// than two ticks have passed: any later change then bears a later time.
constexpr long long kFineSettleNs = 100LL * 1000 * 1000;
constexpr long long kCoarseSettleNs = 4LL * 1000 * 1000 * 1000;

long long Nanoseconds(const timespec& time) { return time.tv_sec * 1000000000LL + time.tv_nsec; }

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool SessionFileIdentity::operator==(const SessionFileIdentity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         Same(modified, other.modified) && Same(changed, other.changed);
}

std::optional<SessionFileIdentity> SettledSessionFileIdentity() {
  struct stat status;
  if (lstat(TUNORA_SESSION_FILE, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
      (status.st_uid != geteuid() && status.st_uid != 0))
    return std::nullopt;
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return std::nullopt;
  bool coarse = status.st_mtim.tv_nsec == 0 && status.st_ctim.tv_nsec == 0;
  long long settle = coarse ? kCoarseSettleNs : kFineSettleNs;
  long long latest = std::max(Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim));
  // A clock set back makes every time "recent": nothing is trusted then.
  if (Nanoseconds(now) - latest <= settle) return std::nullopt;
  SessionFileIdentity identity;
  identity.device = status.st_dev;
  identity.inode = status.st_ino;
  identity.size = status.st_size;
  identity.modified = status.st_mtim;
  identity.changed = status.st_ctim;
  return identity;
}

}  // namespace tunora_web

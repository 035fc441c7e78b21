#include "playlist/run_as_guard.h"

#include <stdlib.h>
#include <unistd.h>

#include <type_traits>

namespace _________ {
namespace {

static_assert(sizeof(uid_t) == 4 && sizeof(gid_t) == 4, "ids are 32 bits wide");
static_assert(!std::is_polymorphic<__>::value, "the guard has no virtual operations");

constexpr uid_t kKeepUid = static_cast<uid_t>(-1);
constexpr gid_t kKeepGid = static_cast<gid_t>(-1);

// Moves the effective ids to (uid, gid) in a fixed order: become the
// superuser first (only it may take any group), then the group, then the
// user. When both ids are right already, no call is made at all.
bool SwitchEffectiveIds(uid_t uid, gid_t gid) {
  const uid_t euid = geteuid();
  const gid_t egid = getegid();
  if (euid != uid && euid != 0 && setresuid(kKeepUid, 0, kKeepUid) != 0) return false;
  if (gid != kKeepGid && egid != gid && setresgid(kKeepGid, gid, kKeepGid) != 0) return false;
  if (uid != kKeepUid && euid != uid && setresuid(kKeepUid, uid, kKeepUid) != 0) return false;
  return true;
}

}  // namespace

__::__(uid_t uid, gid_t gid, const char* sourceFile, int32_t sourceLine, const char* scopeName)
    : savedUid_(geteuid()),
      savedGid_(getegid()),
      sourceFile_(sourceFile),
      sourceLine_(sourceLine),
      scopeName_(scopeName),
      switched_(SwitchEffectiveIds(uid, gid)) {
  if (!switched_) {
    TN_LOG_COLON_AT(LOG_AUTH | LOG_ERR, sourceFile_, sourceLine_, "ERROR: %s(%d, %d)", scopeName_,
                    static_cast<int>(uid), static_cast<int>(gid));
  }
}

__::~__() {
  if (SwitchEffectiveIds(savedUid_, savedGid_)) return;
  TN_LOG_COLON_AT(LOG_AUTH | LOG_CRIT, sourceFile_, sourceLine_, "ERROR: ~%s(%d, %d)", scopeName_,
                  static_cast<int>(savedUid_), static_cast<int>(savedGid_));
  // Going on could leave the host serving requests with ids it must not have.
  abort();
}

}  // namespace _________

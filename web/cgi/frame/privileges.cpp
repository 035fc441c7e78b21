#include "web/cgi/frame/privileges.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "web/cgi/frame/log.h"
#include "web/cgi/frame/root_helper.h"

namespace tunora_web {
namespace {

constexpr uid_t kKeepUid = static_cast<uid_t>(-1);
constexpr gid_t kKeepGid = static_cast<gid_t>(-1);

// The process goes no further: its ids are not the ones it must have.
[[noreturn]] void Fatal(const char* file, int line, const char* call) {
  LogAt(file, line, "%s failed: %s; the program stops", call, strerror(errno));
  _exit(1);
}

#define FATAL(call) Fatal(__FILE__, __LINE__, call)

struct Ids {
  uid_t real, effective, saved;
};

Ids UserIds() {
  Ids ids{};
  if (getresuid(&ids.real, &ids.effective, &ids.saved) != 0) FATAL("getresuid");
  return ids;
}

}  // namespace

void LowerPrivileges() {
  const char* account = getenv(kCgiUserVariable);
  if (account == nullptr || *account == '\0' || geteuid() != 0) return;
  struct passwd* entry = getpwnam(account);
  if (entry == nullptr) throw std::runtime_error(std::string("getpwnam: no account named ") + account);
  uid_t uid = entry->pw_uid;
  gid_t gid = entry->pw_gid;
  // Groups first: they can only be changed while the effective user is root.
  if (setgroups(1, &gid) != 0) FATAL("setgroups");
  if (setresgid(gid, gid, 0) != 0) FATAL("setresgid");
  if (setresuid(uid, uid, 0) != 0) FATAL("setresuid");
}

bool CanRaisePrivileges() {
  Ids ids = UserIds();
  return ids.saved == 0 && ids.effective != 0;
}

RaisedPrivileges::RaisedPrivileges() {
  if (!CanRaisePrivileges()) return;
  user_ = geteuid();
  if (setresuid(kKeepUid, 0, kKeepUid) != 0) FATAL("setresuid (taking root back)");
  raised_ = true;
}

RaisedPrivileges::~RaisedPrivileges() {
  if (!raised_) return;
  // Nothing may go on as the superuser.
  if (setresuid(kKeepUid, user_, kKeepUid) != 0) FATAL("setresuid (restoring the account)");
}

void PermanentlyDropPrivileges(bool keepRootHelper) {
  Ids ids = UserIds();
  if (ids.saved != 0 || ids.effective == 0) return;
  if (keepRootHelper) StartRootHelper();
  gid_t group = getegid();
  if (setresgid(group, group, group) != 0) FATAL("setresgid");
  if (setresuid(ids.effective, ids.effective, ids.effective) != 0) FATAL("setresuid");
  // As OpenSSH does: a drop that root could undo is no drop.
  if (setresuid(kKeepUid, 0, kKeepUid) == 0) {
    errno = EPERM;
    FATAL("setresuid (root could be taken back after the drop)");
  }
  gid_t real = 0, effective = 0, saved = 0;
  if (getresgid(&real, &effective, &saved) != 0) FATAL("getresgid");
  if (real != group || effective != group || saved != group) {
    errno = EPERM;
    FATAL("setresgid (the saved group stayed)");
  }
}

bool EffectiveIdsAreReal() { return geteuid() == getuid() && getegid() == getgid(); }

bool GiveFileTo(int fd, uid_t owner, gid_t group) {
  if (fchown(fd, owner, group) == 0) return true;
  if (std::optional<bool> given = HelperGivesFileTo(fd, owner, group)) return *given;
  RaisedPrivileges root;
  if (!root.raised()) return false;
  return fchown(fd, owner, group) == 0;
}

int OpenProgramFile(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  if (std::optional<int> opened = HelperOpensProgramFile(path)) return *opened;
  int error = EACCES;
  {
    RaisedPrivileges root;
    if (root.raised()) {
      fd = open(path, O_RDONLY | O_CLOEXEC);
      error = errno;
    }
  }
  errno = error;
  return fd;
}

std::string ProgramPath() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n < 0 && errno == EACCES) {
    if (std::optional<std::string> asked = HelperProgramPath()) return *asked;
    RaisedPrivileges root;
    if (root.raised()) n = readlink("/proc/self/exe", path, sizeof path - 1);
  }
  if (n <= 0 || path[0] != '/') return "";
  return std::string(path, static_cast<size_t>(n));
}

}  // namespace tunora_web

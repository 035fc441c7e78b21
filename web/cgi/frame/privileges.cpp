#include "web/cgi/frame/privileges.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace tunora_web {

void LowerPrivileges() {
  const char* account = getenv("TUNORA_CGI_USER");
  if (account == nullptr || *account == '\0' || geteuid() != 0) return;
  struct passwd* entry = getpwnam(account);
  if (entry == nullptr) throw std::runtime_error(std::string("no account named ") + account);
  uid_t uid = entry->pw_uid;
  gid_t gid = entry->pw_gid;
  // Groups first: they can only be changed while the effective user is root.
  if (setgroups(1, &gid) != 0 || setresgid(gid, gid, 0) != 0 || setresuid(uid, uid, 0) != 0)
    throw std::runtime_error(std::string("cannot switch to the account ") + account + ": " + strerror(errno));
}

bool GiveFileTo(int fd, uid_t owner, gid_t group) {
  if (fchown(fd, owner, group) == 0) return true;
  uid_t real, effective, saved;
  if (getresuid(&real, &effective, &saved) != 0 || saved != 0 || effective == 0) return false;
  if (setresuid(static_cast<uid_t>(-1), 0, static_cast<uid_t>(-1)) != 0) return false;
  bool given = fchown(fd, owner, group) == 0;
  // Nothing may go on as the superuser.
  if (setresuid(static_cast<uid_t>(-1), effective, static_cast<uid_t>(-1)) != 0) abort();
  return given;
}

int OpenProgramFile(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  uid_t real, effective, saved;
  if (getresuid(&real, &effective, &saved) != 0 || saved != 0 || effective == 0) return -1;
  if (setresuid(static_cast<uid_t>(-1), 0, static_cast<uid_t>(-1)) != 0) return -1;
  fd = open(path, O_RDONLY | O_CLOEXEC);
  int error = errno;
  // Nothing may go on as the superuser.
  if (setresuid(static_cast<uid_t>(-1), effective, static_cast<uid_t>(-1)) != 0) abort();
  errno = error;
  return fd;
}

}  // namespace tunora_web

#include "web/cgi/privileges.h"

#include <errno.h>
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

}  // namespace tunora_web

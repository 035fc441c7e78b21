// The effective user the CGI programs run as.
//
// On the appliance the web server starts its CGI programs with saved user
// id 0: they work as an unprivileged account, and the library's run-as
// guard takes the superuser back only around the playlist folders' file
// steps. The programs here do the same when lighttpd runs them as root:
// real and effective ids become the account named by TUNORA_CGI_USER, the
// saved ids stay 0. Every program thus reads and writes the session file
// as that one account.
#ifndef TUNORA_WEB_PRIVILEGES_H
#define TUNORA_WEB_PRIVILEGES_H

#include <sys/types.h>

namespace tunora_web {

// Nothing to do unless running as root with TUNORA_CGI_USER set; throws
// std::runtime_error when the switch fails, so no request runs as root by
// mistake.
void LowerPrivileges();

// Gives the open file fd to owner and group. A program working as the CGI
// account takes the superuser back (its saved uid 0) for that one call and
// drops it again at once. False when the file could not be given.
bool GiveFileTo(int fd, uid_t owner, gid_t group);

}  // namespace tunora_web

#endif

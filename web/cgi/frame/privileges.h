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

// Opens one of the programs' own files for reading (O_RDONLY | O_CLOEXEC).
// The programs lie where the web server keeps them, which the CGI account
// need not reach (a build tree below a private home): when it may not, the
// superuser is taken back for the open alone. The descriptor or -1.
int OpenProgramFile(const char* path);

}  // namespace tunora_web

#endif

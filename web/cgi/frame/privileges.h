// Every change of the programs' user and group ids, in one place.
//
// On the appliance the web server starts its CGI programs with saved user
// id 0: they work as an unprivileged account, and the library's run-as
// guard takes the superuser back only around the playlist folders' file
// steps. The programs here do the same when the server runs them as root:
// real and effective ids become the account named by TUNORA_CGI_USER, the
// saved ids stay 0. Every program thus reads and writes the session file as
// that one account.
//
// A change that fails midway leaves a process whose ids nobody chose: every
// such failure is fatal (the failing call named in the log, then exit), and
// a worker's process manager starts a fresh one.
#ifndef TUNORA_WEB_PRIVILEGES_H
#define TUNORA_WEB_PRIVILEGES_H

#include <sys/types.h>

#include <string>

namespace tunora_web {

// Names the account the programs work as.
constexpr char kCgiUserVariable[] = "TUNORA_CGI_USER";

// Nothing to do unless the effective user is root and TUNORA_CGI_USER
// names an account; throws std::runtime_error when it names none, so no
// request runs as root by mistake.
void LowerPrivileges();

// Whether the superuser can be taken back: working as the account, with
// saved user id 0.
bool CanRaisePrivileges();

// The superuser as effective user for the object's lifetime, then the
// account again; nothing is raised when it cannot be (see raised()).
class RaisedPrivileges {
 public:
  RaisedPrivileges();
  ~RaisedPrivileges();
  RaisedPrivileges(const RaisedPrivileges&) = delete;
  RaisedPrivileges& operator=(const RaisedPrivileges&) = delete;
  bool raised() const { return raised_; }

 private:
  uid_t user_ = 0;
  bool raised_ = false;
};

// Gives up the saved ids for good: real, effective and saved ids all the
// account's, checked by trying to take root back. Nothing to do for a
// process that was never lowered. keepRootHelper: the few steps that need
// root go to a helper forked just before (root_helper.h).
void PermanentlyDropPrivileges(bool keepRootHelper = false);

// Whether the effective user and group are the real ones, as between any
// two steps that take root back: a worker checks it after each request.
bool EffectiveIdsAreReal();

// Gives the open file fd to owner and group. A program working as the CGI
// account takes the superuser back for that one call, or asks its root
// helper. False when the file
// could not be given.
bool GiveFileTo(int fd, uid_t owner, gid_t group);

// Opens one of the programs' own files for reading (O_RDONLY | O_CLOEXEC).
// The programs lie where the web server keeps them, which the CGI account
// need not reach (a build tree below a private home): when it may not, the
// superuser is taken back for the open alone. The descriptor or -1.
int OpenProgramFile(const char* path);

// The absolute path of the running program (/proc/self/exe), "" when it
// cannot be told. The kernel answers it without walking the path; qemu-user
// answers it by resolving the program's path, which needs the right to enter
// each of its folders: when that is refused, the superuser is taken back for
// the lookup alone, as for OpenProgramFile.
std::string ProgramPath();

}  // namespace tunora_web

#endif

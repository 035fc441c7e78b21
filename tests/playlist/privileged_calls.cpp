/*
 * Replaces five libc calls with versions that consult test state and then issue the raw system
 * call. setresuid and setresgid pass through Record, which writes the journal and counts down to a
 * requested failure; chown and fchown look at chownError, and mkdir runs its hook afterwards. The
 * id helpers use the same replaced calls, so they also use up a countdown: request a failure after
 * the set-up, not before. The state is unsynchronized and belongs to one process.
 */
#include "privileged_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tunora_test {
namespace {

// Built on first use, so a call made during static initialization already finds a journal.
std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

int callsUntilFailure = 0;
int chownError = 0;

std::function<void(const char*)>& MkdirHook() {
  static std::function<void(const char*)> hook;
  return hook;
}

// Journals the call; true when it is to fail.
bool Record(const char* name, int r, int e, int s) {
  // Written before the outcome is decided, so a call that is made to fail is listed too.
  Journal().push_back(std::string(name) + "(" + std::to_string(r) + ", " + std::to_string(e) + ", " +
                      std::to_string(s) + ")");
  // With 2 requested, the first call makes it 1 and passes, the second makes it 0 and fails, and
  // later calls see 0 and pass.
  if (callsUntilFailure == 0 || --callsUntilFailure != 0) return false;
  errno = EPERM;
  return true;
}

std::string Triple(unsigned long r, unsigned long e, unsigned long s) {
  return "(" + std::to_string(r) + ", " + std::to_string(e) + ", " + std::to_string(s) + ")";
}

}  // namespace

std::vector<std::string> TakeIdCalls() {
  std::vector<std::string> taken;
  taken.swap(Journal());
  return taken;
}

void FailIdCall(int n) { callsUntilFailure = n; }

void FailChown(int error) { chownError = error; }

void AfterMkdir(std::function<void(const char*)> hook) { MkdirHook() = std::move(hook); }

std::string UserIds() {
  uid_t r, e, s;
  getresuid(&r, &e, &s);
  return Triple(r, e, s);
}

std::string GroupIds() {
  gid_t r, e, s;
  getresgid(&r, &e, &s);
  return Triple(r, e, s);
}

// The group goes first: once the effective user is not root, the kernel refuses a change to an
// unrelated group. The -1 arguments leave the real and saved ids as they are.
bool StepDown(uid_t uid, gid_t gid) {
  bool ok = setresgid(-1, gid, -1) == 0 && setresuid(-1, uid, -1) == 0;
  TakeIdCalls();
  return ok;
}

bool DropForGood(uid_t uid, gid_t gid) {
  bool ok = setresgid(gid, gid, gid) == 0 && setresuid(uid, uid, uid) == 0;
  TakeIdCalls();
  return ok;
}

// Works only while the saved or real user id is still 0, so not after DropForGood.
bool StepUp() {
  bool ok = setresuid(-1, 0, -1) == 0 && setresgid(-1, 0, -1) == 0;
  TakeIdCalls();
  return ok;
}

}  // namespace tunora_test

// The test processes are single-threaded, so the raw system calls are the
// whole of what libc would do. 32-bit x86 keeps the 32-bit id calls apart.
#ifdef SYS_setresuid32
#define TN_SYS_SETRESUID SYS_setresuid32
#define TN_SYS_SETRESGID SYS_setresgid32
#define TN_SYS_FCHOWN SYS_fchown32
#else
#define TN_SYS_SETRESUID SYS_setresuid
#define TN_SYS_SETRESGID SYS_setresgid
#define TN_SYS_FCHOWN SYS_fchown
#endif

extern "C" {

int setresuid(uid_t r, uid_t e, uid_t s) {
  // The cast prints the "leave unchanged" id as -1 rather than 4294967295.
  if (tunora_test::Record("setresuid", static_cast<int>(r), static_cast<int>(e), static_cast<int>(s)))
    return -1;
  return static_cast<int>(syscall(TN_SYS_SETRESUID, r, e, s));
}

int setresgid(gid_t r, gid_t e, gid_t s) {
  if (tunora_test::Record("setresgid", static_cast<int>(r), static_cast<int>(e), static_cast<int>(s)))
    return -1;
  return static_cast<int>(syscall(TN_SYS_SETRESGID, r, e, s));
}

int chown(const char* path, uid_t owner, gid_t group) {
  if (int error = tunora_test::chownError) {
    errno = error;
    return -1;
  }
  // Flag 0 follows links, as chown does. The *at calls also exist on architectures that have no
  // plain chown or mkdir call.
  return static_cast<int>(syscall(SYS_fchownat, AT_FDCWD, path, owner, group, 0));
}

int fchown(int fd, uid_t owner, gid_t group) {
  if (int error = tunora_test::chownError) {
    errno = error;
    return -1;
  }
  return static_cast<int>(syscall(TN_SYS_FCHOWN, fd, owner, group));
}

int mkdir(const char* path, mode_t mode) {
  int result = static_cast<int>(syscall(SYS_mkdirat, AT_FDCWD, path, mode));
  // The hook sees the folder in place. A hook that calls mkdir itself enters this function again.
  if (result == 0 && tunora_test::MkdirHook()) tunora_test::MkdirHook()(path);
  return result;
}

}  // extern "C"

// The privileged calls the code under test made.
//
// The test executable defines setresuid, setresgid, chown, fchown and mkdir
// itself, so the library binds to these: each call either fails (or is
// followed by a hook) on request or goes to the kernel unchanged; the
// id-changing ones are journaled as well.
#ifndef TUNORA_TESTS_PLAYLIST_PRIVILEGED_CALLS_H
#define TUNORA_TESTS_PLAYLIST_PRIVILEGED_CALLS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace tunora_test {

// The calls since the last take, e.g. "setresuid(-1, 0, -1)".
std::vector<std::string> TakeIdCalls();

// Makes the n-th id-changing call from now (1 = the next) fail with EPERM
// without reaching the kernel; 0 turns this off.
void FailIdCall(int n);

// Makes every chown and fchown fail with error (0: none fail), as on a file
// system without owners.
void FailChown(int error);

// Runs hook with the path right after every mkdir that succeeded (an empty
// hook: none): the moment another process could swap the new folder.
void AfterMkdir(std::function<void(const char*)> hook);

// "(real, effective, saved)" of the user and group ids, e.g. "(0, 1001, 0)".
std::string UserIds();
std::string GroupIds();

// Effective (uid, gid) with real and saved ids 0: a root process that has
// stepped down and may step up again. Clears the journal.
bool StepDown(uid_t uid, gid_t gid);

// Every id uid / gid: nothing is left to regain root with. Clears the journal.
bool DropForGood(uid_t uid, gid_t gid);

// Back to (0, 0) from a stepped-down process, for checks that need root.
bool StepUp();

}  // namespace tunora_test

#endif

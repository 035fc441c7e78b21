// A program that faces the network gives up root for good, yet a few of its
// steps need the superuser: a playlist made in a user's folder with its
// fixed owner (the library's own run-as guard), a rewritten playlist given
// back to its owner, and the program's own files in a folder the account
// cannot reach. Before the drop it forks a helper that keeps the saved root
// and does those steps alone, each checked, asked over a socket: the
// program's parser is then no setuid away from root.
//
// Without a helper (a program that keeps its saved root, or was never
// lowered) every call does the step itself, as before.
#ifndef TUNORA_WEB_ROOT_HELPER_H
#define TUNORA_WEB_ROOT_HELPER_H

#include <sys/types.h>

#include <optional>
#include <string>

namespace tunora_web {

// Forks the helper, once per process; nothing when root cannot be taken
// back. Fatal when the fork fails: a drop without it would fail the steps.
void StartRootHelper();
bool RootHelperRunning();

// The library's IPhoneCreateEmptyPlaylist, in the helper when there is one.
int CreateEmptyPlaylist(std::string& name, std::string& path, const std::string& user, int shared);

// The helper's answers for privileges.cpp; nothing without a helper.
std::optional<bool> HelperGivesFileTo(int fd, uid_t owner, gid_t group);
std::optional<int> HelperOpensProgramFile(const char* path);
std::optional<std::string> HelperProgramPath();

}  // namespace tunora_web

#endif

// The front end's own state: the login throttle, the session lock queue,
// the cover cache and anything else a request leaves for the next. It lives
// in one folder that only the programs' account may enter, made when the
// server is installed or started (serve.sh, the demo server), never in the
// shared /tmp, where any local user could plant a file at a name first.
//
// The folder is TUNORA_WEB_STATE_DIR (the server's configuration sets it),
// else kDefaultStateFolder. It is used only when it is a folder, not a link,
// of the effective user with mode 0700; otherwise it is refused with a line
// on standard error, and every store in it fails safe (logins are refused,
// the lock queue is skipped, covers are neither kept nor scaled).
#ifndef TUNORA_WEB_STATE_FOLDER_H
#define TUNORA_WEB_STATE_FOLDER_H

#include <string>

namespace tunora_web {

constexpr char kStateFolderVariable[] = "TUNORA_WEB_STATE_DIR";
constexpr char kDefaultStateFolder[] = "/var/lib/tunora-web";

// The folder at path opened (O_DIRECTORY | O_NOFOLLOW) and checked: its
// descriptor, or -1 with the reason in why.
int OpenStateFolder(const std::string& path, std::string& why);

// The process's state folder, opened on first use and kept: a descriptor
// the caller must not close, or -1 (logged once per process) when it cannot
// be used. A refused folder is tried again on the next call. The first call
// reads the environment: make it before other threads run (the library sets
// variables while the login's queue thread waits).
int StateFolder();

// The folder's path as it was read, for messages.
std::string StateFolderPath();

}  // namespace tunora_web

#endif

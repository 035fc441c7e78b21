// The front end's own files in its state folder: a folder only the CGI
// account may enter, and files in it that are that account's alone. Every
// file is reached through the checked folder's descriptor, never by a path
// another account could redirect.
#ifndef TUNORA_WEB_STATE_FILES_H
#define TUNORA_WEB_STATE_FILES_H

#include <string>

namespace tunora_web {

// The state folder, created mode 0700 when missing: TUNORA_WEB_STATE_DIR,
// else a folder below /tmp.
std::string StateFolderPath();

// A descriptor of the state folder, or -1 when it is a link, not a folder,
// another account's, or open to others.
int OpenStateFolder();

// name in the folder, opened with flags (O_RDONLY, O_RDWR, ...; O_CREAT makes
// it mode 0600) without following a link; -1 unless it is a regular file of
// this account with one name that no one else may read or write (errno
// ENOENT when it is missing, EPERM when it is refused).
int OpenStateFile(int folderFd, const std::string& name, int flags);

}  // namespace tunora_web

#endif

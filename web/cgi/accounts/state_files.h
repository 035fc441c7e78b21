// The stores' own files in the front end's state folder
// (web/cgi/state/state_folder.h): each reached through the checked
// folder's descriptor, never by a path another account could redirect, and
// used only when it is that account's alone (host/plain_file.h, and no
// more than mode 0600).
#ifndef TUNORA_WEB_STATE_FILES_H
#define TUNORA_WEB_STATE_FILES_H

#include <string>

namespace tunora_web {

// name in the folder, opened with flags (O_RDONLY, O_RDWR, ...; O_CREAT makes
// it mode 0600) without following a link; -1 unless it is a regular file of
// this account with one name that no one else may read or write (errno
// ENOENT when it is missing, EPERM when it is refused).
int OpenStateFile(int folderFd, const std::string& name, int flags);

}  // namespace tunora_web

#endif

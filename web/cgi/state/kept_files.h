// Folders of the state folder that keep files between requests (scaled
// covers, finished encodes): each made there mode 0700 and used only when
// it is a folder of the programs' own account that nobody else may enter,
// reached without following a link, since whatever another account could
// write into, it could fill with files of its choice. A kept file is
// written to a temporary file and renamed into place
// (host/file_replacement.h), so a reader finds a whole file or none; the
// least recently used go first when the folder is over its bounds.
#ifndef TUNORA_WEB_KEPT_FILES_H
#define TUNORA_WEB_KEPT_FILES_H

#include <stddef.h>
#include <stdint.h>

namespace tunora_web {

// The folder's descriptor (the caller closes it), or -1 when it cannot be
// had safely.
int OpenKeptFolder(const char* name);

// Removes the least recently modified files (a reader marks a file used by
// touching it) until at most maxEntries files of at most maxBytes in all
// remain. Replacements under way are their writers'.
void TrimKeptFiles(int folderFd, size_t maxEntries, int64_t maxBytes);

}  // namespace tunora_web

#endif

// A folder's own picture of its album: cover.jpg, folder.jpg, front.png,
// cover.png, front.jpg or album.jpg, in that order of preference, in any case.
#ifndef TUNORA_SCANNER_FOLDER_PICTURE_H
#define TUNORA_SCANNER_FOLDER_PICTURE_H

#include <string>
#include <vector>

#include "host/folder_entries.h"

namespace tunora_scanner {

// The name of the preferred picture among entries that is a regular file
// of folderFd (never a link), "" when there is none.
std::string FolderPicture(int folderFd, const std::vector<tunora_host::FolderEntry>& entries);

}  // namespace tunora_scanner

#endif

// The names a folder holds, read through its descriptor: a walk that never
// goes by the folder's path, so a folder swapped meanwhile is not the one read.
#ifndef TUNORA_HOST_FOLDER_ENTRIES_H
#define TUNORA_HOST_FOLDER_ENTRIES_H

#include <string>
#include <vector>

namespace tunora_host {

struct FolderEntry {
  std::string name;
  unsigned char type;  // readdir's d_type: DT_REG, DT_DIR, DT_LNK, ... or DT_UNKNOWN
};

// Every entry of the folder open as folderFd but "." and "..", in the
// folder's order. The descriptor itself is left as it is (the walk reads a
// fresh one of the same folder). False with errno when it cannot be read.
bool ListFolder(int folderFd, std::vector<FolderEntry>& entries);

}  // namespace tunora_host

#endif

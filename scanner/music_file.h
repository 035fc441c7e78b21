// Opening a file of the music folder to read it: never through a link,
// never waiting on a FIFO, and without touching its access time where the
// kernel allows.
#ifndef TUNORA_SCANNER_MUSIC_FILE_H
#define TUNORA_SCANNER_MUSIC_FILE_H

#include <sys/stat.h>

namespace tunora_scanner {

// A descriptor of the regular file name in folderFd, its status in status;
// -1 with errno otherwise (ELOOP for a link, EINVAL for what is no regular file).
int OpenMusicFile(int folderFd, const char* name, struct stat& status);

}  // namespace tunora_scanner

#endif

// Reading a song's bytes at an offset through its checked descriptor, with
// pread only: several readers (a format sniff, a decoder) share one
// descriptor without moving its offset.
#ifndef TUNORA_WEB_SONG_BYTES_H
#define TUNORA_WEB_SONG_BYTES_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

namespace tunora_web {

// Up to size bytes at offset at: fewer only at the end of the file; -1 on
// a read error.
ssize_t ReadSongBytes(int fd, void* data, size_t size, int64_t at);

// The file's size, or -1.
int64_t SongFileSize(int fd);

}  // namespace tunora_web

#endif

// Opening a file at a fixed, world-writable place (/tmp) so that nothing
// another local user planted there is ever used.
#ifndef TUNORA_SESSION_TRUSTED_FILE_H
#define TUNORA_SESSION_TRUSTED_FILE_H

#include <sys/types.h>

namespace tunora {

// Opens path with flags (O_CREAT creates it with mode) without following a
// link, without blocking on a FIFO and without leaking into children. The
// file must be a regular file with a single link, owned by the effective
// user or root. Returns the descriptor, or -1 with errno set (EPERM for a
// file that is there but not trusted).
int OpenTrustedFile(const char* path, int flags, mode_t mode);

}  // namespace tunora

#endif

// The one lock of the session store, shared by every CGI process.
#ifndef TUNORA_SESSION_SESSION_LOCK_H
#define TUNORA_SESSION_SESSION_LOCK_H

namespace tunora {

// Takes the exclusive advisory lock on the session lock file, polling for
// about a minute. Returns the lock file's descriptor while the lock is held
// (closing it releases the lock), -2 when the lock file cannot be opened or
// created (or is not trusted), -1 when the lock was not obtained in time.
int BeginCriticalSection();

}  // namespace tunora

#endif

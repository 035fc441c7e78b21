// Error codes the stand-in platform records in the SDK error state
// (VLIBCErrGet). The first two are the ones the library tests for.
#ifndef TUNORA_SIM_ERROR_CODES_H
#define TUNORA_SIM_ERROR_CODES_H

namespace tunora_sim {

constexpr int kErrFileOpen = 0x0900;        // file missing, not openable, or not a regular file
constexpr int kErrFileWrite = 0x0901;       // writing, replacing or reading a file failed
constexpr int kErrBadParameter = 0x0A00;    // null pointer, bad size or malformed argument
constexpr int kErrDatabase = 0x0B00;        // the simulator database cannot be opened or queried
constexpr int kErrNotFound = 0x0C00;        // no such playlist number, library or station list
constexpr int kErrBufferTooSmall = 0x0D00;  // the answer does not fit the caller's buffer
constexpr int kErrNoMemory = 0x0E00;        // a record or list could not be allocated
constexpr int kErrUserExpiry = 0x1D00;      // expiry check: the user has no account
constexpr int kErrUnknownUser = 0x1E00;     // any other account query: the user has no account
constexpr int kErrRefused = 0x1F00;         // registration refused (no such user id)

}  // namespace tunora_sim

#endif

// Operations of the appliance's system SDK that this library calls.
//
// The SDK is a closed library; the free functions have C linkage so that they
// bind by name to the appliance's own libraries. On a development machine the
// stand-in platform (sim/) provides them.
#ifndef TUNORA_PLATFORM_SYSTEM_SDK_H
#define TUNORA_PLATFORM_SYSTEM_SDK_H

#include <sys/types.h>

#include <string>
#include <vector>

struct _LOGIN_REC;

// Error codes the library tests for.
#define VLIBC_ERR_FILE_OPEN 0x0900    // file missing or not openable
#define VLIBC_ERR_USER_EXPIRY 0x1D00  // from the expiry check

extern "C" {

// File lines. The key selects the line whose session-id field (the third
// ':'-separated piece, empty pieces skipped) equals it.
int VLIBCFileAddLine(const char* path, const char* key, const char* line, int flags);
int VLIBCFileGetLine(const char* path, const char* key, char* buffer, int size, int flags);
int VLIBCFileSetLine(const char* path, const char* key, const char* line, int flags);

// Error state of the last failed SDK call.
int VLIBCErrGet(void);
void VLIBCErrSetEx(int code, const char* sourceFile, int sourceLine);
const char* VLIBCErrorGetFile(void);
int VLIBCErrorGetLine(void);

// Accounts and rights.
int VANOUserCheckExpired(const char* userName);
int VanoCgiTestLoginEx(struct _LOGIN_REC* record, const char* option, const char* appName);
int VLIBAppPrivUserHas(const char* userName, const char* privilegeId, const char* address);
int VLIBGroupIsAdminGroupMem(const char* userName, int flags);
uid_t GetUserIdFromName(const char* userName);
int VANOUserPreferenceDirGet(const char* userName, char* buffer, int size);

// Returns the first token at *cursor, terminated in place, and moves the
// cursor behind it.
char* VLIBCStrTokIndex(char** cursor, const char* delimiters);

}  // extern "C"

namespace VANOUtils {
// Splits text at every occurrence of separator; non-zero on success.
int StringExplode(std::vector<std::string>& pieces, const std::string& text, const std::string& separator);
}  // namespace VANOUtils

#endif

// The SDK's error state: the code, source file and source line of the last
// failure an operation recorded. Per process, like the SDK's own.
#include "platform/system_sdk.h"

namespace {
int g_code = 0;
const char* g_file = "";
int g_line = 0;
}  // namespace

extern "C" {

int VLIBCErrGet(void) { return g_code; }

void VLIBCErrSetEx(int code, const char* sourceFile, int sourceLine) {
  g_code = code;
  g_file = sourceFile != nullptr ? sourceFile : "";
  g_line = sourceLine;
}

const char* VLIBCErrorGetFile(void) { return g_file; }

int VLIBCErrorGetLine(void) { return g_line; }

}  // extern "C"

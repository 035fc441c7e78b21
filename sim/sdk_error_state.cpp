// The SDK's error state: the code, source file and source line of the last
// failure an operation recorded. Per process, like the SDK's own.
#include <string.h>

#include "platform/system_sdk.h"
#include "platform_call.h"

namespace {
int g_code = 0;
const char* g_file = "";
int g_line = 0;
}  // namespace

namespace tunora_sim::detail {

void RecordError(int code, const char* sourceFile, int sourceLine) {
  const char* slash = sourceFile != nullptr ? strrchr(sourceFile, '/') : nullptr;
  g_code = code;
  g_file = slash != nullptr ? slash + 1 : (sourceFile != nullptr ? sourceFile : "");
  g_line = sourceLine;
}

}  // namespace tunora_sim::detail

using tunora_sim::detail::Call;
using tunora_sim::detail::JournalCall;

extern "C" {

int VLIBCErrGet(void) {
  JournalCall(Call("VLIBCErrGet"));
  return g_code;
}

void VLIBCErrSetEx(int code, const char* sourceFile, int sourceLine) {
  JournalCall(Call("VLIBCErrSetEx").Number(code).Text(sourceFile).Number(sourceLine));
  // The caller's own file name is kept whole, as it gave it.
  g_code = code;
  g_file = sourceFile != nullptr ? sourceFile : "";
  g_line = sourceLine;
}

const char* VLIBCErrorGetFile(void) {
  JournalCall(Call("VLIBCErrorGetFile"));
  return g_file;
}

int VLIBCErrorGetLine(void) {
  JournalCall(Call("VLIBCErrorGetLine"));
  return g_line;
}

}  // extern "C"

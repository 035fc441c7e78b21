/*
 * Looks a symbol up by name among the objects already loaded into the process.
 */
#include "tools/library_exports.h"

#include <dlfcn.h>

namespace tunora_tool {

void* FindSymbol(const char* symbol) { return dlsym(RTLD_DEFAULT, symbol); }

}  // namespace tunora_tool

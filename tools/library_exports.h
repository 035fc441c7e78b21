// The library's exports, looked up in the loaded library when a command runs:
// a build of the library that lacks one still loads, and only the command
// that needs the missing export fails, naming it. The types are the public
// header's own; nothing here declares an export again.
#ifndef TUNORA_TOOLS_LIBRARY_EXPORTS_H
#define TUNORA_TOOLS_LIBRARY_EXPORTS_H

#include <string>

#include "tools/report.h"
#include "tunora_iphone.h"

namespace tunora_tool {

// Address of a symbol of the loaded libraries, or null.
void* FindSymbol(const char* symbol);

// The export `name`, bound by its symbol and typed as the header declares
// it; null, with the report failed, when the loaded library lacks it.
template <typename Function>
Function* FindExport(const char* name, const char* symbol, Report& report) {
  void* address = FindSymbol(symbol);
  if (address == nullptr)
    report.Fail(kExitEnvironment, std::string("the loaded libtunora_iphone does not export ") + name);
  return reinterpret_cast<Function*>(address);
}

}  // namespace tunora_tool

// An export of C linkage, whose symbol is its name.
#define TUNORA_FIND_EXPORT(function, report) \
  tunora_tool::FindExport<decltype(function)>(#function, #function, report)

#endif

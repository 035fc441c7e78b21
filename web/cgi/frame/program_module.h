// Modules the programs load only when a request needs what they hold (the
// cover scaler's GraphicsMagick, the decoders' ffmpeg libraries: tens of
// shared objects each), so that every other request starts without them.
// A module is loaded by an absolute path in the programs' own folder,
// never by a name the loader would search for, through a descriptor opened
// first (the folder may be one only the web server's account reaches), and
// with RTLD_LOCAL, which keeps its symbols out of the program's.
#ifndef TUNORA_WEB_PROGRAM_MODULE_H
#define TUNORA_WEB_PROGRAM_MODULE_H

#include <string>

namespace tunora_web {

// The path of file in the running program's own folder, "" when that
// folder cannot be told.
std::string ProgramFolderFile(const char* file);

// The address of the symbol entry of the module at path, loaded now (and
// kept loaded); null when it cannot be loaded or has no such symbol, which
// is logged as "cannot load <what>: ...: <without>".
void* LoadModuleEntry(const std::string& path, const char* entry, const char* what, const char* without);

}  // namespace tunora_web

#endif

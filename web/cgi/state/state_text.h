// A small text file of the state folder (state_folder.h), read whole and
// replaced whole (host/file_replacement.h): only ever a plain file of the
// programs' account, reached through the folder's descriptor. What cannot be
// used goes to fail, which logs and throws.
#ifndef TUNORA_WEB_STATE_TEXT_H
#define TUNORA_WEB_STATE_TEXT_H

#include <stddef.h>

#include <optional>
#include <string>

namespace tunora_web {

// what went wrong, and errno (0 for none); must throw.
using StateTextFault = void (*)(const char* what, int error);

// The file's text, at most limit bytes; nothing when there is no such file.
std::optional<std::string> ReadStateText(const char* name, size_t limit, StateTextFault fail);

void ReplaceStateText(const char* name, const std::string& text, StateTextFault fail);

}  // namespace tunora_web

#endif

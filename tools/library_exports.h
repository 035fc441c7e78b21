// The library's exports as this host binds them: weakly, so that a build of
// the library that lacks one still loads, and only the command that needs
// the missing export fails, naming it, instead of the whole tool.
#ifndef TUNORA_TOOLS_LIBRARY_EXPORTS_H
#define TUNORA_TOOLS_LIBRARY_EXPORTS_H

#include "tools/report.h"
#include "tunora_iphone.h"

int GetMediaByID(_PLAYLIST_REC* list, _PLAYLIST_REC* out, unsigned long id) __attribute__((weak));
int GetMediaListFromLocalIDList(const char* library, const char* userName, const char* idList,
                                _PLAYLIST_REC** outList) __attribute__((weak));

extern "C" {
int TunoraIphoneLogin(_LOGIN_REC* record) __attribute__((weak));
int TunoraIphoneIsAuthorized(const char* sessionId, char* userName, int bufferSize) __attribute__((weak));
int TunoraIphoneLogout(const char* sessionId) __attribute__((weak));
int GetMediaListFromMixedIDList(const char* userName, const char* idList, _PLAYLIST_REC** outList)
    __attribute__((weak));
int IPhoneCreateEmptyPlaylist(std::string& name, std::string& path, const std::string& user, int shared)
    __attribute__((weak));
int GetByte(MP3_READER* reader, int64_t position) __attribute__((weak));
int ParseMPEG(MP3_READER* reader, int64_t* position, MPEG_HEADER* header) __attribute__((weak));
int64_t GetSeekOffset(const char* path, int32_t frameCount) __attribute__((weak));
}

namespace tunora_tool {

// True when the loaded library provides the export; otherwise the report
// fails with a message that names it.
template <typename Symbol>
bool HasExport(Symbol* address, const char* name, Report& report) {
  if (address != nullptr) return true;
  report.Fail(kExitEnvironment, std::string("the loaded libtunora_iphone does not export ") + name);
  return false;
}

}  // namespace tunora_tool

#endif

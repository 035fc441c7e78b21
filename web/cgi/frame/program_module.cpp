#include "web/cgi/frame/program_module.h"

#include <dlfcn.h>
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "web/cgi/frame/log.h"
#include "web/cgi/frame/privileges.h"

namespace tunora_web {

std::string ProgramFolderFile(const char* file) {
  std::string path = ProgramPath();
  if (path.empty()) return "";
  return path.substr(0, path.rfind('/') + 1) + file;
}

void* LoadModuleEntry(const std::string& path, const char* entry, const char* what, const char* without) {
  if (path.empty()) {
    TUNORA_WEB_LOG("cannot load %s: the program's own folder is unknown: %s", what, without);
    return nullptr;
  }
  int fd = OpenProgramFile(path.c_str());
  if (fd < 0) {
    TUNORA_WEB_LOG("cannot load %s: %s: %s: %s", what, path.c_str(), strerror(errno), without);
    return nullptr;
  }
  void* module = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
  close(fd);  // the loader keeps its own mapping
  if (module == nullptr) {
    TUNORA_WEB_LOG("cannot load %s: %s: %s", what, dlerror(), without);
    return nullptr;
  }
  void* address = dlsym(module, entry);
  if (address == nullptr)
    TUNORA_WEB_LOG("cannot load %s: %s has no %s: %s", what, path.c_str(), entry, without);
  return address;
}

}  // namespace tunora_web

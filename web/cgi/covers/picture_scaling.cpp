#include "web/cgi/covers/picture_scaling.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "web/cgi/covers/cover_scaler_entry.h"
#include "web/cgi/covers/picture_type.h"
#include "web/cgi/covers/scale_turn.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/frame/privileges.h"

namespace tunora_web {
namespace {

// GraphicsMagick and its coders are some forty shared objects: linked into
// getcover.cgi, every cover request would load them, though most are served
// as stored or from the disk cache. So they live in a module loaded only on
// a picture to scale. A module, not a helper program: no second exec, no
// pipes, and the scaled bytes come back in memory. It is loaded by the
// absolute path of the program's own folder, never by a name the loader
// would search for, and RTLD_LOCAL keeps its symbols out of the program's.
std::string ModulePath() {
  std::string path = ProgramPath();
  if (path.empty()) return "";
  return path.substr(0, path.rfind('/') + 1) + TUNORA_COVER_SCALER_FILE;
}

TunoraCoverScale LoadScaler() {
  static TunoraCoverScale scale = []() -> TunoraCoverScale {
    std::string path = ModulePath();
    if (path.empty()) {
      TUNORA_WEB_LOG("cannot find the program's own folder: pictures go unscaled");
      return nullptr;
    }
    // Opened first, then loaded through its descriptor: the program's folder
    // may be one only the web server's account reaches.
    int fd = OpenProgramFile(path.c_str());
    if (fd < 0) {
      TUNORA_WEB_LOG("cannot load the cover scaler: %s: %s: pictures go unscaled", path.c_str(),
                     strerror(errno));
      return nullptr;
    }
    void* module = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
    close(fd);  // the loader keeps its own mapping
    if (module == nullptr) {
      TUNORA_WEB_LOG("cannot load the cover scaler: %s: pictures go unscaled", dlerror());
      return nullptr;
    }
    auto entry = reinterpret_cast<TunoraCoverScale>(dlsym(module, TUNORA_COVER_SCALER_ENTRY));
    if (entry == nullptr)
      TUNORA_WEB_LOG("%s has no %s: pictures go unscaled", path.c_str(), TUNORA_COVER_SCALER_ENTRY);
    return entry;
  }();
  return scale;
}

}  // namespace

Scaled ScalePicture(const std::string& bytes, unsigned size) {
  if (ScalableType(bytes).empty() || size == 0) return {Scaled::kUndecodable, ""};
  TunoraCoverScale scale = LoadScaler();
  if (scale == nullptr) return {Scaled::kNoScaler, ""};
  char* out = nullptr;
  size_t length = 0;
  // The module asks for the turn only when it must decode; it is left as
  // soon as the module returns.
  ScaleTurn turn;
  auto takeTurn = [](void* context) { return static_cast<ScaleTurn*>(context)->Take() ? 1 : 0; };
  int result = scale(bytes.data(), bytes.size(), size, takeTurn, &turn, &out, &length);
  turn.Leave();
  if (result == TUNORA_COVER_NOT_NOW) return {Scaled::kBusy, ""};
  if (result != TUNORA_COVER_SCALED) return {Scaled::kUndecodable, ""};
  Scaled scaled{Scaled::kScaled, std::string(out, length)};
  free(out);
  return scaled;
}

}  // namespace tunora_web

#include "web/cgi/covers/picture_scaling.h"

#include <stdlib.h>

#include "web/cgi/covers/cover_scaler_entry.h"
#include "web/cgi/covers/picture_type.h"
#include "web/cgi/covers/scale_turn.h"
#include "web/cgi/frame/program_module.h"

namespace tunora_web {
namespace {

// GraphicsMagick and its coders are some forty shared objects: linked into
// getcover.cgi, every cover request would load them, though most are served
// as stored or from the disk cache. So they live in a module loaded only on
// a picture to scale. A module, not a helper program: no second exec, no
// pipes, and the scaled bytes come back in memory.
TunoraCoverScale LoadScaler() {
  static TunoraCoverScale scale = reinterpret_cast<TunoraCoverScale>(
      LoadModuleEntry(ProgramFolderFile(TUNORA_COVER_SCALER_FILE), TUNORA_COVER_SCALER_ENTRY,
                      "the cover scaler", "pictures go unscaled"));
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

// A cover picture scaled to fit a square, in its own format, by the cover
// scaler module (getcover-scaler.so beside the program), loaded on the first
// picture to scale.
#ifndef TUNORA_WEB_PICTURE_SCALING_H
#define TUNORA_WEB_PICTURE_SCALING_H

#include <string>

namespace tunora_web {

struct Scaled {
  enum Outcome {
    kScaled,       // bytes: the picture scaled (or as it was, when it already fits)
    kUndecodable,  // not a JPEG or PNG that decodes, or too large to decode safely
    kNoScaler,     // the module could not be loaded: nothing was tried (logged on stderr)
    kBusy,         // no turn to scale came in time (scale_turn.h): nothing was decoded
  };
  Outcome outcome;
  std::string bytes;
};

// bytes scaled so that the larger side is `size` pixels, the aspect kept,
// encoded in the same format.
Scaled ScalePicture(const std::string& bytes, unsigned size);

}  // namespace tunora_web

#endif

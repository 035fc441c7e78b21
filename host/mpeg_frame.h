// What a decoded frame header means for playing time, for the hosts that
// turn seconds into frames and frames into seconds.
#ifndef TUNORA_HOST_MPEG_FRAME_H
#define TUNORA_HOST_MPEG_FRAME_H

#include "tunora_iphone.h"

namespace tunora_host {

// Samples per channel one frame carries: Layer I 384, Layer III of MPEG-2
// and 2.5 576, all others 1152.
inline int SamplesPerFrame(const MPEG_HEADER& header) {
  if (header.layer == 1) return 384;
  if (header.layer == 3 && header.version != 1) return 576;
  return 1152;
}

}  // namespace tunora_host

#endif

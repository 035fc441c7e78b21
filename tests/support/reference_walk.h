// The seek-offset walk done the plain way: every byte through the exported
// GetByte and ParseMPEG, refilling wherever they refill. GetSeekOffset reads
// the file its own way and must reach the same offset.
#ifndef TUNORA_TESTS_SUPPORT_REFERENCE_WALK_H
#define TUNORA_TESTS_SUPPORT_REFERENCE_WALK_H

#include <stdint.h>

namespace mp3_test {

int64_t ReferenceSeekOffset(const char* path, int32_t frameCount);

}  // namespace mp3_test

#endif

// The two lookup tables of MPEG audio frame headers.
#ifndef TUNORA_MP3_MPEG_TABLES_H
#define TUNORA_MP3_MPEG_TABLES_H

#include <stdint.h>

namespace tunora::mp3 {

// kbit/s by row 3 * (version - 1) + (layer - 1) and the 4-bit bitrate index.
// Index 0 is free format; index 15 is rejected before any lookup. MPEG-2
// Layers II and III share a row, and MPEG-2.5 repeats MPEG-2.
inline constexpr uint32_t kBitrates[9][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // 1, I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // 1, II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // 1, III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // 2, I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // 2, II
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // 2, III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // 2.5, I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // 2.5, II
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // 2.5, III
};

// Hz by row version - 1 and the 2-bit sample-rate index (3 is rejected).
inline constexpr uint32_t kSampleRates[3][4] = {
    {44100, 48000, 32000, 0},
    {22050, 24000, 16000, 0},
    {11025, 12000, 8000, 0},
};

}  // namespace tunora::mp3

#endif

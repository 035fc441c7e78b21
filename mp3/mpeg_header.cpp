#include "mp3/mpeg_header.h"

namespace tunora::mp3 {
namespace {

constexpr int kVersion25 = 3;

// The whole file at this frame's bit rate. A free-format frame has no bit
// rate to divide by, so it gives no estimate rather than an infinity.
double Duration(int64_t fileLength, int32_t kbps) {
  if (kbps == 0) return 0.0;
  return static_cast<double>(fileLength) / kbps * 0.008;
}

}  // namespace

bool DecodeFrameHeader(int version, int b1, int b2, int b3, int64_t fileLength, MPEG_HEADER* header) {
  const int layerCode = (b1 >> 1) & 3;
  header->layer = layerCode == 0 ? -1 : 4 - layerCode;
  if (header->layer < 0) return false;
  header->crcProtected = (b1 & 0x01) == 0 ? 1 : 0;
  const int sampleRateIndex = (b2 >> 2) & 3;
  const int bitrateIndex = (b2 >> 4) & 15;
  if (sampleRateIndex == 3 || bitrateIndex == 15) return false;

  header->bitrate = static_cast<int32_t>(kBitrates[3 * (version - 1) + header->layer - 1][bitrateIndex]);
  header->sampleRate = static_cast<int32_t>(kSampleRates[version - 1][sampleRateIndex]);
  header->byteRate = static_cast<float>(header->bitrate * 1000.0 * 0.125);
  header->padding = (b2 >> 1) & 1;
  header->channelMode = (b3 >> 6) & 3;
  header->modeExtension = header->channelMode == 1 ? (b3 >> 4) & 3 : -1;
  header->copyright = (b3 >> 3) & 1;
  header->original = (b3 >> 2) & 1;
  header->emphasis = b3 & 3;
  if (version == kVersion25) return false;

  header->frameLength = FrameLength(b1, b2);
  if (header->frameLength == 0) return false;
  header->duration = Duration(fileLength, header->bitrate);
  return true;
}

}  // namespace tunora::mp3

#include "mp3/frame_header.h"

#include "mp3/mpeg_tables.h"

namespace tunora::mp3 {
namespace {

constexpr int kVersion25 = 3;
constexpr int kReservedSampleRate = 3;
constexpr int kBadBitrate = 15;

// Layer number by layer code; code 0 is reserved.
constexpr int kLayers[4] = {-1, 3, 2, 1};

// Bytes of a frame without padding: Layer I counts four-byte slots, the
// others single bytes; MPEG-2 Layer III frames carry half the samples of
// the rest.
constexpr int32_t UnpaddedLength(int version, int layer, int bitrateIndex, int sampleRateIndex) {
  const int64_t bitsPerSecond = int64_t{kBitrates[3 * (version - 1) + layer - 1][bitrateIndex]} * 1000;
  const int64_t sampleRate = kSampleRates[version - 1][sampleRateIndex];
  if (layer == 1) return static_cast<int32_t>(4 * (12 * bitsPerSecond / sampleRate));
  if (layer == 3 && version == 2) return static_cast<int32_t>(72 * bitsPerSecond / sampleRate);
  return static_cast<int32_t>(144 * bitsPerSecond / sampleRate);
}

// The lengths of every MPEG-1 and MPEG-2 header, worked out once at
// compile time: the walk decodes a header per frame.
struct FrameLengths {
  int32_t bytes[2][3][16][3] = {};
  constexpr FrameLengths() {
    for (int version = 1; version <= 2; ++version)
      for (int layer = 1; layer <= 3; ++layer)
        for (int bitrate = 0; bitrate < 16; ++bitrate)
          for (int sampleRate = 0; sampleRate < 3; ++sampleRate)
            bytes[version - 1][layer - 1][bitrate][sampleRate] =
                UnpaddedLength(version, layer, bitrate, sampleRate);
  }
};
constexpr FrameLengths kFrameLengths;

int32_t FrameLength(int version, int layer, const HeaderBytes& bytes) {
  const int32_t slot = layer == 1 ? 4 : 1;
  return kFrameLengths.bytes[version - 1][layer - 1][bytes.BitrateIndex()][bytes.SampleRateIndex()] +
         slot * bytes.PaddingBit();
}

// The whole file at this frame's bit rate. A free-format frame has no bit
// rate to divide by, so it gives no estimate rather than an infinity.
double Duration(int64_t fileLength, int32_t kbps) {
  if (kbps == 0) return 0.0;
  return static_cast<double>(fileLength) / kbps * 0.008;
}

}  // namespace

bool DecodeFrameHeader(int version, const HeaderBytes& bytes, int64_t fileLength, MPEG_HEADER* header) {
  header->layer = kLayers[bytes.LayerCode()];
  if (header->layer < 0) return false;
  header->crcProtected = bytes.HasCrc() ? 1 : 0;
  if (bytes.SampleRateIndex() == kReservedSampleRate || bytes.BitrateIndex() == kBadBitrate) return false;

  header->bitrate =
      static_cast<int32_t>(kBitrates[3 * (version - 1) + header->layer - 1][bytes.BitrateIndex()]);
  header->sampleRate = static_cast<int32_t>(kSampleRates[version - 1][bytes.SampleRateIndex()]);
  header->byteRate = static_cast<float>(header->bitrate * 1000.0 * 0.125);
  header->padding = bytes.PaddingBit();
  header->channelMode = bytes.ChannelMode();
  header->modeExtension = header->channelMode == 1 ? bytes.ModeExtension() : -1;
  header->copyright = bytes.CopyrightBit();
  header->original = bytes.OriginalBit();
  header->emphasis = bytes.Emphasis();
  if (version == kVersion25) return false;

  header->frameLength = FrameLength(version, header->layer, bytes);
  if (header->frameLength == 0) return false;
  header->duration = Duration(fileLength, header->bitrate);
  return true;
}

}  // namespace tunora::mp3

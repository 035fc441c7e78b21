// The front end's decoders of every stored format (the sniff of the format,
// then libmpg123, libFLAC or ffmpeg's libraries through our own readers)
// on any bytes: no crash, no hang, no leak, whatever a song file holds.
// Each input is decoded from its start and again from a time.
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "memory_file.h"
#include "web/cgi/songs/audio_format.h"
#include "web/cgi/songs/flac_decoder.h"
#include "web/cgi/songs/libav_decoder.h"
#include "web/cgi/songs/mpeg_decoder.h"

namespace {

using tunora_web::AudioDecoder;
using tunora_web::AudioFormat;

std::unique_ptr<AudioDecoder> Open(int fd, AudioFormat format) {
  if (format == AudioFormat::kMp3) return tunora_web::OpenMpegDecoder(fd, 0);
  if (format == AudioFormat::kFlac) return tunora_web::OpenFlacDecoder(fd);
  return tunora_web::OpenLibavDecoder(fd, format);
}

void DecodeSome(AudioDecoder& decoder) {
  std::vector<int16_t> pcm;
  // A bound on the steps: a small input cannot hold more frames than this.
  for (int steps = 0; steps < 20000; ++steps) {
    pcm.clear();
    if (decoder.Decode(pcm) != tunora_web::DecodeStep::kMore) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = MemoryFile(data, size);
  if (fd < 0) return 0;
  AudioFormat format = tunora_web::SniffAudioFormat(fd);
  if (format != AudioFormat::kUnknown) {
    if (std::unique_ptr<AudioDecoder> decoder = Open(fd, format)) {
      DecodeSome(*decoder);
      if (decoder->SeekTo(0.5)) DecodeSome(*decoder);
    }
  }
  close(fd);
  return 0;
}

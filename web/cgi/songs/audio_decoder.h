// A song's sound as PCM, whatever its stored format: opened on the song's
// already-checked descriptor (read with pread only), it says its format,
// sample rate, channels and duration, and yields interleaved signed 16-bit
// samples from the start or from a playing time. At most two channels come
// out (the front pair of a surround file), at the file's own rate.
#ifndef TUNORA_WEB_AUDIO_DECODER_H
#define TUNORA_WEB_AUDIO_DECODER_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "web/cgi/songs/audio_format.h"

namespace tunora_web {

enum class DecodeStep {
  kMore,   // samples were added (or a frame was skipped): call again
  kEnd,    // the song ended
  kError,  // the decoder cannot go on
};

class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  AudioFormat format() const { return format_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  // Seconds, from the file's own header or index; 0 when it gives none.
  double duration() const { return duration_; }

  // Goes to the playing time: the next samples are those of that time
  // (within a frame where the format cannot do better). A time at or past
  // the end leaves nothing more to decode. False when the file cannot be
  // played from there.
  virtual bool SeekTo(double seconds) = 0;
  // Appends the next samples (frames of channels() values) to pcm.
  virtual DecodeStep Decode(std::vector<int16_t>& pcm) = 0;

 protected:
  AudioDecoder(AudioFormat format, int sampleRate, int channels, double duration)
      : format_(format), sampleRate_(sampleRate), channels_(channels), duration_(duration) {}

 private:
  AudioFormat format_;
  int sampleRate_;
  int channels_;
  double duration_;
};

enum class DecoderFailure {
  kNone,
  kUnknownFormat,  // none of the formats of audio_format.h
  kNotBuiltIn,     // a format this build has no decoder for (still sent as stored)
  kUndecodable,    // the file does not decode: damaged, cut before its first frame
};

struct OpenedDecoder {
  AudioFormat format = AudioFormat::kUnknown;
  std::unique_ptr<AudioDecoder> decoder;  // null on failure
  DecoderFailure failure = DecoderFailure::kUndecodable;
};

// Whether this build decodes the format (every build decodes MP3 and FLAC).
bool CanDecode(AudioFormat format);

// A decoder for the open song file fd, its format sniffed from its bytes.
OpenedDecoder OpenAudioDecoder(int fd);

// The decoder module at path rather than beside the program: for a host
// that is no program of the front end's folder (a test). Before the first
// OpenAudioDecoder.
void UseDecoderModule(const std::string& path);

}  // namespace tunora_web

#endif

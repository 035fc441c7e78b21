// A song re-encoded as MP3, for a slow network or for a player that cannot
// play its stored format: decoded (audio_decoder.h) from where its decoder
// stands and encoded by LAME at a constant bit rate, handed on in chunks
// as it is made. A sink that fails (the phone stopped reading) ends the
// work at once, so no encoder runs on for nobody.
#ifndef TUNORA_WEB_TRANSCODE_H
#define TUNORA_WEB_TRANSCODE_H

#include <stddef.h>
#include <stdint.h>

#include <functional>

#include "web/cgi/songs/audio_decoder.h"

namespace tunora_web {

constexpr int kMinTranscodeKbps = 32;
constexpr int kMaxTranscodeKbps = 320;

// Takes one chunk of the new MP3; false when it could not be delivered.
using TranscodeSink = std::function<bool(const unsigned char* data, size_t size)>;

enum class TranscodeOutcome {
  kDone,         // the whole song from start went to the sink (up to damage past its first samples)
  kSinkFailed,   // the sink refused a chunk; nothing more was made
  kUndecodable,  // no audio from start on (or a decoder or encoder fault)
};

struct TranscodeResult {
  TranscodeOutcome outcome = TranscodeOutcome::kUndecodable;
  int64_t samples = 0;       // per channel, decoded
  int64_t bytesWritten = 0;  // handed to the sink
};

// The decoder's song from where it stands (its start, or a time it was
// sought to); kbps: from kMinTranscodeKbps to kMaxTranscodeKbps (LAME
// takes the nearest MPEG rate and the sample rate that suits it).
TranscodeResult TranscodeToMp3(AudioDecoder& decoder, int kbps, const TranscodeSink& sink);

// An MP3 file from a byte: fd, the song's open file, read with pread only
// (its offset is not moved); start, the byte offset of a frame
// (GetSeekOffset's).
TranscodeResult TranscodeToMp3(int fd, int64_t start, int kbps, const TranscodeSink& sink);

}  // namespace tunora_web

#endif

// A song re-encoded for a slow network: the MP3 read through the song's
// checked descriptor, from a frame boundary, decoded by libmpg123 and
// encoded again by LAME at a lower constant bit rate, handed on in chunks
// as it is made. A sink that fails (the phone stopped reading) ends the
// work at once, so no encoder runs on for nobody.
#ifndef TUNORA_WEB_TRANSCODE_H
#define TUNORA_WEB_TRANSCODE_H

#include <stddef.h>
#include <stdint.h>

#include <functional>

namespace tunora_web {

constexpr int kMinTranscodeKbps = 32;
constexpr int kMaxTranscodeKbps = 320;

// Takes one chunk of the new MP3; false when it could not be delivered.
using TranscodeSink = std::function<bool(const unsigned char* data, size_t size)>;

enum class TranscodeOutcome {
  kDone,         // the whole song from start went to the sink
  kSinkFailed,   // the sink refused a chunk; nothing more was made
  kUndecodable,  // no MPEG audio from start on (or a decoder or encoder fault)
};

struct TranscodeResult {
  TranscodeOutcome outcome = TranscodeOutcome::kUndecodable;
  int64_t samples = 0;       // per channel, decoded
  int64_t bytesWritten = 0;  // handed to the sink
};

// fd: the song's open file, read with pread only (its offset is not
// moved); start: the byte offset of a frame (GetSeekOffset's); kbps: from
// kMinTranscodeKbps to kMaxTranscodeKbps (LAME takes the nearest MPEG rate
// and the sample rate that suits it).
TranscodeResult TranscodeToMp3(int fd, int64_t start, int kbps, const TranscodeSink& sink);

}  // namespace tunora_web

#endif

#include "web/cgi/songs/transcode.h"

#include <lame/lame.h>

#include <memory>
#include <vector>

#include "web/cgi/songs/fpscr_reads.h"
#include "web/cgi/songs/mpeg_decoder.h"

namespace tunora_web {
namespace {

// LAME's own bound for the MP3 a buffer of n samples can give.
size_t Mp3Room(size_t samples) { return samples * 5 / 4 + 7200; }

struct EncoderDeleter {
  void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
using Encoder = std::unique_ptr<lame_global_flags, EncoderDeleter>;

Encoder NewEncoder(int rate, int channels, int kbps) {
  RunNewFpscrReadsAsOlderCpus();
  Encoder encoder(lame_init());
  if (!encoder) return encoder;
  lame_set_in_samplerate(encoder.get(), rate);
  lame_set_num_channels(encoder.get(), channels);
  lame_set_mode(encoder.get(), channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(encoder.get(), kbps);
  lame_set_VBR(encoder.get(), vbr_off);
  // Quality 7 ("fast"): a phone on the move hears no difference at these
  // rates, and the appliance's CPU encodes several at once.
  lame_set_quality(encoder.get(), 7);
  // A stream has no end to come back to for a VBR header.
  lame_set_bWriteVbrTag(encoder.get(), 0);
  if (lame_init_params(encoder.get()) < 0) encoder.reset();
  return encoder;
}

class Transcoder {
 public:
  Transcoder(int kbps, const TranscodeSink& sink) : kbps_(kbps), sink_(sink) {}

  TranscodeResult Run(AudioDecoder& decoder) {
    channels_ = decoder.channels();
    if (channels_ < 1 || channels_ > 2) return Finish(TranscodeOutcome::kUndecodable);
    encoder_ = NewEncoder(decoder.sampleRate(), channels_, kbps_);
    if (!encoder_) return Finish(TranscodeOutcome::kUndecodable);
    std::vector<int16_t> pcm;
    for (;;) {
      pcm.clear();
      DecodeStep step = decoder.Decode(pcm);
      if (!pcm.empty() && !Encode(pcm)) return Finish(failure_);
      if (step == DecodeStep::kMore) continue;
      // Damage past the first samples ends the song there, as a player
      // stops; a song of no samples at all did not decode.
      return Finish(samples_ > 0 || step == DecodeStep::kEnd ? TranscodeOutcome::kDone
                                                             : TranscodeOutcome::kUndecodable);
    }
  }

 private:
  bool Encode(std::vector<int16_t>& pcm) {
    size_t samples = pcm.size() / static_cast<size_t>(channels_);
    output_.resize(Mp3Room(samples));
    short* values = reinterpret_cast<short*>(pcm.data());
    int made = channels_ == 2
                   ? lame_encode_buffer_interleaved(encoder_.get(), values, static_cast<int>(samples),
                                                    output_.data(), static_cast<int>(output_.size()))
                   : lame_encode_buffer(encoder_.get(), values, values, static_cast<int>(samples),
                                        output_.data(), static_cast<int>(output_.size()));
    if (made < 0) return Stop(TranscodeOutcome::kUndecodable);
    samples_ += static_cast<int64_t>(samples);
    if (!Deliver(output_.data(), static_cast<size_t>(made))) return Stop(TranscodeOutcome::kSinkFailed);
    return true;
  }

  bool Deliver(const unsigned char* data, size_t size) {
    if (size == 0) return true;
    if (!sink_(data, size)) return false;
    written_ += static_cast<int64_t>(size);
    return true;
  }

  bool Stop(TranscodeOutcome outcome) {
    failure_ = outcome;
    return false;
  }

  TranscodeResult Finish(TranscodeOutcome outcome) {
    // The encoder's last frames.
    if (outcome == TranscodeOutcome::kDone && encoder_) {
      std::vector<unsigned char> tail(7200);
      int flushed = lame_encode_flush(encoder_.get(), tail.data(), static_cast<int>(tail.size()));
      encoder_.reset();
      if (flushed > 0 && !Deliver(tail.data(), static_cast<size_t>(flushed)))
        outcome = TranscodeOutcome::kSinkFailed;
    }
    TranscodeResult result;
    result.outcome = outcome;
    result.samples = samples_;
    result.bytesWritten = written_;
    return result;
  }

  int kbps_;
  const TranscodeSink& sink_;
  Encoder encoder_;
  int channels_ = 0;
  std::vector<unsigned char> output_;
  int64_t samples_ = 0;
  int64_t written_ = 0;
  TranscodeOutcome failure_ = TranscodeOutcome::kUndecodable;
};

bool Allowed(int kbps) { return kbps >= kMinTranscodeKbps && kbps <= kMaxTranscodeKbps; }

}  // namespace

TranscodeResult TranscodeToMp3(AudioDecoder& decoder, int kbps, const TranscodeSink& sink) {
  if (!Allowed(kbps)) return TranscodeResult();
  return Transcoder(kbps, sink).Run(decoder);
}

TranscodeResult TranscodeToMp3(int fd, int64_t start, int kbps, const TranscodeSink& sink) {
  if (!Allowed(kbps) || start < 0) return TranscodeResult();
  std::unique_ptr<AudioDecoder> decoder = OpenMpegDecoder(fd, start);
  if (!decoder) return TranscodeResult();
  return TranscodeToMp3(*decoder, kbps, sink);
}

}  // namespace tunora_web

#include "web/cgi/songs/transcode.h"

#include <errno.h>
#include <lame/lame.h>
#include <mpg123.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "web/cgi/songs/fpscr_reads.h"

namespace tunora_web {
namespace {

constexpr size_t kReadBytes = 16 * 1024;
// LAME's own bound for the MP3 a buffer of n samples can give.
size_t Mp3Room(size_t samples) { return samples * 5 / 4 + 7200; }

struct DecoderDeleter {
  void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
struct EncoderDeleter {
  void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
using Decoder = std::unique_ptr<mpg123_handle, DecoderDeleter>;
using Encoder = std::unique_ptr<lame_global_flags, EncoderDeleter>;

Decoder NewDecoder() {
  // Thread-safe and idempotent since libmpg123 1.27.
  mpg123_init();
  int error = MPG123_OK;
  Decoder decoder(mpg123_new(nullptr, &error));
  if (!decoder) return decoder;
  mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Whatever the file says, 16-bit samples at its own rate and channels.
  mpg123_format_none(decoder.get());
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i)
    mpg123_format(decoder.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(decoder.get()) != MPG123_OK) decoder.reset();
  return decoder;
}

Encoder NewEncoder(long rate, int channels, int kbps) {
  RunNewFpscrReadsAsOlderCpus();
  Encoder encoder(lame_init());
  if (!encoder) return encoder;
  lame_set_in_samplerate(encoder.get(), static_cast<int>(rate));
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

  TranscodeResult Run(int fd, int64_t start) {
    decoder_ = NewDecoder();
    if (!decoder_) return Finish(TranscodeOutcome::kUndecodable);
    std::vector<unsigned char> input(kReadBytes);
    for (int64_t at = start;;) {
      ssize_t got = pread(fd, input.data(), input.size(), at);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Finish(TranscodeOutcome::kUndecodable);
      if (got == 0) break;
      at += got;
      if (mpg123_feed(decoder_.get(), input.data(), static_cast<size_t>(got)) != MPG123_OK)
        return Finish(TranscodeOutcome::kUndecodable);
      if (!Decode()) return Finish(failure_);
    }
    return Finish(encoder_ ? TranscodeOutcome::kDone : TranscodeOutcome::kUndecodable);
  }

 private:
  // Decodes what has been fed; false (with failure_) to stop.
  bool Decode() {
    for (;;) {
      unsigned char* audio = nullptr;
      size_t bytes = 0;
      off_t frame = 0;
      int result = mpg123_decode_frame(decoder_.get(), &frame, &audio, &bytes);
      if (result == MPG123_NEED_MORE) return true;
      if (result == MPG123_NEW_FORMAT) {
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(decoder_.get(), &rate, &channels, &encoding);
        // A song whose format changes midway goes on in the first one's
        // encoder only when nothing but the frames' own flags changed.
        if (encoder_ && (rate != rate_ || channels != channels_)) return Stop(TranscodeOutcome::kDone);
        if (!encoder_) encoder_ = NewEncoder(rate, channels, kbps_);
        if (!encoder_) return Stop(TranscodeOutcome::kUndecodable);
        rate_ = rate;
        channels_ = channels;
        continue;
      }
      // A damaged frame is skipped, as a player skips it.
      if (result != MPG123_OK && result != MPG123_DONE) continue;
      if (bytes > 0 && !Encode(reinterpret_cast<short*>(audio), bytes / sizeof(short))) return false;
      if (result == MPG123_DONE) return true;
    }
  }

  bool Encode(short* pcm, size_t values) {
    if (!encoder_) return Stop(TranscodeOutcome::kUndecodable);
    size_t samples = values / static_cast<size_t>(channels_);
    output_.resize(Mp3Room(samples));
    int made = channels_ == 2
                   ? lame_encode_buffer_interleaved(encoder_.get(), pcm, static_cast<int>(samples),
                                                    output_.data(), static_cast<int>(output_.size()))
                   : lame_encode_buffer(encoder_.get(), pcm, pcm, static_cast<int>(samples), output_.data(),
                                        static_cast<int>(output_.size()));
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
    // The encoder's last frames: also for a song cut where its format changed.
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
  Decoder decoder_;
  Encoder encoder_;
  long rate_ = 0;
  int channels_ = 0;
  std::vector<unsigned char> output_;
  int64_t samples_ = 0;
  int64_t written_ = 0;
  TranscodeOutcome failure_ = TranscodeOutcome::kUndecodable;
};

}  // namespace

TranscodeResult TranscodeToMp3(int fd, int64_t start, int kbps, const TranscodeSink& sink) {
  if (kbps < kMinTranscodeKbps || kbps > kMaxTranscodeKbps || start < 0) return TranscodeResult();
  return Transcoder(kbps, sink).Run(fd, start);
}

}  // namespace tunora_web

#include "web/cgi/songs/flac_decoder.h"

#include <FLAC/stream_decoder.h>

#include "web/cgi/songs/song_bytes.h"

namespace tunora_web {
namespace {

struct DecoderDeleter {
  void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};

// The first two channels, at 16 bits whatever the file's depth.
void AppendFrame(const FLAC__Frame* frame, const FLAC__int32* const buffer[], int channels, int bits,
                 std::vector<int16_t>& pcm) {
  unsigned samples = frame->header.blocksize;
  size_t old = pcm.size();
  pcm.resize(old + size_t{samples} * static_cast<size_t>(channels));
  int16_t* out = pcm.data() + old;
  for (unsigned i = 0; i < samples; ++i)
    for (int c = 0; c < channels; ++c) {
      FLAC__int32 value = buffer[c][i];
      *out++ = static_cast<int16_t>(bits >= 16 ? value >> (bits - 16) : value * (1 << (16 - bits)));
    }
}

class FlacDecoder : public AudioDecoder {
 public:
  FlacDecoder(std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder, int rate, int channels, int bits,
              double duration)
      : AudioDecoder(AudioFormat::kFlac, rate, channels, duration),
        decoder_(std::move(decoder)),
        bits_(bits) {}

  // The callbacks' side: the descriptor read from a position of our own.
  struct Source {
    int fd;
    int64_t at = 0;
    int64_t size = 0;
    FlacDecoder* owner = nullptr;
    // From STREAMINFO, as the header is read.
    unsigned rate = 0, channels = 0, bits = 0;
  };

  bool SeekTo(double seconds) override {
    pending_.clear();
    ended_ = false;
    if (!(seconds >= 0)) return false;
    uint64_t total = FLAC__stream_decoder_get_total_samples(decoder_.get());
    auto target = static_cast<uint64_t>(seconds * sampleRate());
    if (total > 0 && target >= total) {
      ended_ = true;
      return true;
    }
    // The frame that holds the target comes out from the target on.
    if (FLAC__stream_decoder_seek_absolute(decoder_.get(), target)) return true;
    pending_.clear();
    FLAC__stream_decoder_flush(decoder_.get());
    return false;
  }

  DecodeStep Decode(std::vector<int16_t>& pcm) override {
    if (!pending_.empty()) {
      pcm.insert(pcm.end(), pending_.begin(), pending_.end());
      pending_.clear();
      return DecodeStep::kMore;
    }
    if (ended_) return DecodeStep::kEnd;
    target_ = &pcm;
    bool ok = FLAC__stream_decoder_process_single(decoder_.get());
    target_ = nullptr;
    FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder_.get());
    if (state == FLAC__STREAM_DECODER_END_OF_STREAM) return DecodeStep::kEnd;
    return ok ? DecodeStep::kMore : DecodeStep::kError;
  }

  static FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                              const FLAC__int32* const buffer[], void* data) {
    FlacDecoder* self = static_cast<Source*>(data)->owner;
    // A frame of another rate or depth than the header's is damage.
    if (self == nullptr || frame->header.sample_rate != static_cast<unsigned>(self->sampleRate()) ||
        frame->header.channels < static_cast<unsigned>(self->channels()) ||
        frame->header.bits_per_sample != static_cast<unsigned>(self->bits_))
      return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    // A frame that a seek finds comes before any Decode asks for it.
    AppendFrame(frame, buffer, self->channels(), self->bits_,
                self->target_ ? *self->target_ : self->pending_);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }

  void Own(Source* source) {
    source_.reset(source);
    source_->owner = this;
  }

 private:
  // Deleted after the decoder, whose callbacks it serves.
  std::unique_ptr<Source> source_;
  std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder_;
  int bits_;
  std::vector<int16_t> pending_;
  std::vector<int16_t>* target_ = nullptr;
  bool ended_ = false;
};

using Source = FlacDecoder::Source;

FLAC__StreamDecoderReadStatus Read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                   void* data) {
  auto* source = static_cast<Source*>(data);
  ssize_t got = ReadSongBytes(source->fd, buffer, *bytes, source->at);
  if (got < 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  *bytes = static_cast<size_t>(got);
  source->at += got;
  return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                  : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus Seek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data) {
  auto* source = static_cast<Source*>(data);
  if (offset > static_cast<FLAC__uint64>(source->size)) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  source->at = static_cast<int64_t>(offset);
  return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus Tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
  *offset = static_cast<FLAC__uint64>(static_cast<Source*>(data)->at);
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus Length(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data) {
  *length = static_cast<FLAC__uint64>(static_cast<Source*>(data)->size);
  return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool AtEnd(const FLAC__StreamDecoder*, void* data) {
  auto* source = static_cast<Source*>(data);
  return source->at >= source->size;
}

void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data) {
  if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
  auto* source = static_cast<Source*>(data);
  source->rate = metadata->data.stream_info.sample_rate;
  source->channels = metadata->data.stream_info.channels;
  source->bits = metadata->data.stream_info.bits_per_sample;
}

// Lost sync and bad frames are skipped by libFLAC itself, as a player does.
void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

}  // namespace

std::unique_ptr<AudioDecoder> OpenFlacDecoder(int fd) {
  auto source = std::make_unique<Source>();
  source->fd = fd;
  source->size = SongFileSize(fd);
  if (source->size < 0) return nullptr;
  std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder(FLAC__stream_decoder_new());
  if (!decoder) return nullptr;
  if (FLAC__stream_decoder_init_stream(decoder.get(), Read, Seek, Tell, Length, AtEnd, FlacDecoder::Write,
                                       Metadata, Error, source.get()) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    return nullptr;
  if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder.get())) return nullptr;
  unsigned rate = source->rate, channels = source->channels, bits = source->bits;
  uint64_t total = FLAC__stream_decoder_get_total_samples(decoder.get());
  if (rate == 0 || channels == 0 || bits < 4 || bits > 32) return nullptr;
  double duration = static_cast<double>(total) / rate;
  auto flac = std::make_unique<FlacDecoder>(std::move(decoder), static_cast<int>(rate),
                                            static_cast<int>(channels > 2 ? 2 : channels),
                                            static_cast<int>(bits), duration);
  flac->Own(source.release());
  return flac;
}

}  // namespace tunora_web

#include "web/cgi/songs/libav_decoder.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

#include "web/cgi/songs/song_bytes.h"

namespace tunora_web {
namespace {

constexpr int kIoBytes = 32 * 1024;

struct Demuxer {
  const char* format;  // libavformat's name
  const char* codecs;  // the decoders allowed
};

Demuxer DemuxerOf(AudioFormat format) {
  switch (format) {
    case AudioFormat::kMp3:
      return {"mp3", "mp3float,mp3"};
    case AudioFormat::kFlac:
      return {"flac", "flac"};
    case AudioFormat::kAac:
      return {"mov", "aac,aac_fixed"};
    case AudioFormat::kAlac:
      return {"mov", "alac"};
    case AudioFormat::kVorbis:
      return {"ogg", "vorbis"};
    case AudioFormat::kOpus:
      return {"ogg", "opus"};
    default:
      return {nullptr, nullptr};
  }
}

// ffmpeg's own decoder of the stream's codec among the allowed names.
const AVCodec* AllowedDecoder(const char* names, AVCodecID id) {
  char list[64];
  snprintf(list, sizeof list, "%s", names);
  char* rest = nullptr;
  for (char* name = strtok_r(list, ",", &rest); name != nullptr; name = strtok_r(nullptr, ",", &rest)) {
    const AVCodec* codec = avcodec_find_decoder_by_name(name);
    if (codec != nullptr && codec->id == id) return codec;
  }
  return nullptr;
}

// The descriptor read from a position of our own.
struct Source {
  int fd;
  int64_t at = 0;
  int64_t size = 0;
};

int ReadPacket(void* data, uint8_t* buffer, int size) {
  auto* source = static_cast<Source*>(data);
  ssize_t got = ReadSongBytes(source->fd, buffer, static_cast<size_t>(size), source->at);
  if (got < 0) return AVERROR(EIO);
  if (got == 0) return AVERROR_EOF;
  source->at += got;
  return static_cast<int>(got);
}

int64_t SeekTo(void* data, int64_t offset, int whence) {
  auto* source = static_cast<Source*>(data);
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return source->size;
    case SEEK_SET:
      break;
    case SEEK_CUR:
      offset += source->at;
      break;
    case SEEK_END:
      offset += source->size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (offset < 0) return AVERROR(EINVAL);
  source->at = offset;
  return offset;
}

struct InputDeleter {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct IoDeleter {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct CodecDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerDeleter {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Everything one open file needs, freed in the right order.
struct Opened {
  std::unique_ptr<Source> source;
  std::unique_ptr<AVIOContext, IoDeleter> io;
  std::unique_ptr<AVFormatContext, InputDeleter> input;
  std::unique_ptr<AVCodecContext, CodecDeleter> codec;
  int stream = -1;
};

class LibavDecoder : public AudioDecoder {
 public:
  LibavDecoder(AudioFormat format, Opened opened, int rate, int channels, double duration)
      : AudioDecoder(format, rate, channels, duration),
        opened_(std::move(opened)),
        packet_(av_packet_alloc()),
        frame_(av_frame_alloc()) {}

  bool ok() const { return packet_ && frame_; }

  bool SeekTo(double seconds) override {
    if (!(seconds >= 0)) return false;
    AVStream* stream = opened_.input->streams[opened_.stream];
    int64_t timestamp = av_rescale_q(llround(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, stream->time_base);
    if (stream->start_time != AV_NOPTS_VALUE) timestamp += stream->start_time;
    if (av_seek_frame(opened_.input.get(), opened_.stream, timestamp, AVSEEK_FLAG_BACKWARD) < 0) {
      // Past the end of a file without an index there is nothing to play.
      if (duration() > 0 && seconds >= duration()) {
        ended_ = true;
        return true;
      }
      return false;
    }
    avcodec_flush_buffers(opened_.codec.get());
    resampler_.reset();
    draining_ = ended_ = false;
    skipUntil_ = static_cast<int64_t>(llround(seconds * sampleRate()));
    return true;
  }

  DecodeStep Decode(std::vector<int16_t>& pcm) override {
    while (!ended_) {
      int received = avcodec_receive_frame(opened_.codec.get(), frame_.get());
      if (received == 0) {
        bool ok = Append(pcm);
        av_frame_unref(frame_.get());
        return ok ? DecodeStep::kMore : DecodeStep::kError;
      }
      if (received == AVERROR_EOF) break;
      if (received != AVERROR(EAGAIN)) return DecodeStep::kError;
      if (!Feed()) return DecodeStep::kError;
    }
    ended_ = true;
    return DecodeStep::kEnd;
  }

 private:
  // The next packet of the song's stream to the decoder (the end once the
  // file ends); false when the decoder refuses it for good.
  bool Feed() {
    if (draining_) return false;
    for (;;) {
      int read = av_read_frame(opened_.input.get(), packet_.get());
      if (read < 0) {
        draining_ = true;
        // A cut or damaged file ends where it can no longer be read.
        return avcodec_send_packet(opened_.codec.get(), nullptr) == 0;
      }
      if (packet_->stream_index != opened_.stream) {
        av_packet_unref(packet_.get());
        continue;
      }
      int sent = avcodec_send_packet(opened_.codec.get(), packet_.get());
      av_packet_unref(packet_.get());
      // A damaged packet is skipped, as a player skips it.
      return sent == 0 || sent == AVERROR_INVALIDDATA;
    }
  }

  // The frame as 16-bit samples of the song's rate and (up to two)
  // channels, from the seek's time on.
  bool Append(std::vector<int16_t>& pcm) {
    AVFrame* frame = frame_.get();
    if (frame->nb_samples <= 0) return true;
    bool same = resampler_ && frame->sample_rate == inRate_ && frame->format == inFormat_ &&
                frame->ch_layout.nb_channels == inChannels_;
    if (!same && !NewResampler(frame)) return false;
    int room = swr_get_out_samples(resampler_.get(), frame->nb_samples);
    if (room < 0) return false;
    size_t old = pcm.size();
    pcm.resize(old + static_cast<size_t>(room) * static_cast<size_t>(channels()));
    uint8_t* out = reinterpret_cast<uint8_t*>(pcm.data() + old);
    int made = swr_convert(resampler_.get(), &out, room, const_cast<const uint8_t**>(frame->extended_data),
                           frame->nb_samples);
    if (made < 0) {
      pcm.resize(old);
      return false;
    }
    pcm.resize(old + static_cast<size_t>(made) * static_cast<size_t>(channels()));
    DropBeforeSeek(pcm, old, frame, made);
    return true;
  }

  // After a seek, the samples of the frames that start before its time.
  void DropBeforeSeek(std::vector<int16_t>& pcm, size_t old, const AVFrame* frame, int made) {
    if (skipUntil_ < 0) return;
    AVStream* stream = opened_.input->streams[opened_.stream];
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
      skipUntil_ = -1;
      return;
    }
    if (stream->start_time != AV_NOPTS_VALUE) pts -= stream->start_time;
    int64_t first = av_rescale_q(pts, stream->time_base, AVRational{1, sampleRate()});
    int64_t drop = std::min<int64_t>(std::max<int64_t>(skipUntil_ - first, 0), made);
    if (drop > 0) {
      auto from = pcm.begin() + static_cast<ptrdiff_t>(old);
      pcm.erase(from, from + static_cast<ptrdiff_t>(drop) * channels());
    }
    if (first + made >= skipUntil_) skipUntil_ = -1;
  }

  bool NewResampler(const AVFrame* frame) {
    AVChannelLayout out = {}, in = {};
    av_channel_layout_default(&out, channels());
    // A file that names no layout has its channels in the usual order.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
        av_channel_layout_copy(&in, &frame->ch_layout) < 0)
      av_channel_layout_default(&in, frame->ch_layout.nb_channels);
    SwrContext* context = nullptr;
    int made =
        swr_alloc_set_opts2(&context, &out, AV_SAMPLE_FMT_S16, sampleRate(), &in,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    av_channel_layout_uninit(&in);
    if (made < 0 || context == nullptr) return false;
    resampler_.reset(context);
    inRate_ = frame->sample_rate;
    inFormat_ = frame->format;
    inChannels_ = frame->ch_layout.nb_channels;
    if (swr_init(context) >= 0) return true;
    resampler_.reset();
    return false;
  }

  Opened opened_;
  std::unique_ptr<AVPacket, PacketDeleter> packet_;
  std::unique_ptr<AVFrame, FrameDeleter> frame_;
  std::unique_ptr<SwrContext, ResamplerDeleter> resampler_;
  int inRate_ = 0, inFormat_ = -1, inChannels_ = 0;  // what the resampler takes
  int64_t skipUntil_ = -1;                           // the first sample wanted after a seek
  bool draining_ = false;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenLibavDecoder(int fd, AudioFormat format) {
  Demuxer demuxer = DemuxerOf(format);
  if (demuxer.format == nullptr) return nullptr;
  av_log_set_level(AV_LOG_QUIET);
  Opened opened;
  opened.source = std::make_unique<Source>();
  opened.source->fd = fd;
  opened.source->size = SongFileSize(fd);
  if (opened.source->size < 0) return nullptr;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBytes));
  if (buffer == nullptr) return nullptr;
  AVIOContext* io = avio_alloc_context(buffer, kIoBytes, 0, opened.source.get(), ReadPacket, nullptr, SeekTo);
  if (io == nullptr) {
    av_free(buffer);
    return nullptr;
  }
  opened.io.reset(io);
  AVFormatContext* input = avformat_alloc_context();
  if (input == nullptr) return nullptr;
  input->pb = io;
  input->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "codec_whitelist", demuxer.codecs, 0);
  av_dict_set(&options, "format_whitelist", demuxer.format, 0);
  // A failed open frees the context itself.
  int status = avformat_open_input(&input, nullptr, av_find_input_format(demuxer.format), &options);
  av_dict_free(&options);
  if (status < 0) return nullptr;
  opened.input.reset(input);
  if (avformat_find_stream_info(input, nullptr) < 0) return nullptr;
  opened.stream = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (opened.stream < 0) return nullptr;
  AVStream* stream = input->streams[opened.stream];
  const AVCodec* codec = AllowedDecoder(demuxer.codecs, stream->codecpar->codec_id);
  if (codec == nullptr) return nullptr;
  opened.codec.reset(avcodec_alloc_context3(codec));
  if (!opened.codec || avcodec_parameters_to_context(opened.codec.get(), stream->codecpar) < 0 ||
      avcodec_open2(opened.codec.get(), codec, nullptr) < 0)
    return nullptr;
  int rate = opened.codec->sample_rate, channels = opened.codec->ch_layout.nb_channels;
  if (rate <= 0 || channels <= 0) return nullptr;
  double duration = 0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  else if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
    duration = static_cast<double>(input->duration) / AV_TIME_BASE;
  auto decoder =
      std::make_unique<LibavDecoder>(format, std::move(opened), rate, channels > 2 ? 2 : channels, duration);
  if (!decoder->ok()) return nullptr;
  return decoder;
}

}  // namespace tunora_web

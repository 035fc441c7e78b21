#include "web/cgi/songs/mpeg_decoder.h"

#include <mpg123.h>
#include <string.h>

#include <string>

#include "tunora_iphone.h"
#include "web/cgi/songs/seek_frames.h"
#include "web/cgi/songs/song_bytes.h"

namespace tunora_web {
namespace {

constexpr size_t kReadBytes = 16 * 1024;

struct HandleDeleter {
  void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

Handle NewHandle() {
  // Thread-safe and idempotent since libmpg123 1.27.
  mpg123_init();
  int error = MPG123_OK;
  Handle handle(mpg123_new(nullptr, &error));
  if (!handle) return handle;
  mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Whatever the file says, 16-bit samples at its own rate and channels.
  mpg123_format_none(handle.get());
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i)
    mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(handle.get()) != MPG123_OK) handle.reset();
  return handle;
}

// The frames from a byte on: fed in chunks read with pread.
class MpegFeed {
 public:
  MpegFeed(int fd, int64_t start) : fd_(fd), at_(start), handle_(NewHandle()) {}

  bool ok() const { return handle_ != nullptr; }
  mpg123_handle* handle() const { return handle_.get(); }

  // The next result of mpg123_decode_frame, fed as it needs: MPG123_OK
  // with audio, MPG123_NEW_FORMAT, MPG123_DONE at the end, or an error.
  int Next(unsigned char** audio, size_t* bytes) {
    for (;;) {
      off_t frame = 0;
      int result = mpg123_decode_frame(handle_.get(), &frame, audio, bytes);
      if (result != MPG123_NEED_MORE) return result;
      if (ended_) return MPG123_DONE;
      ssize_t got = ReadSongBytes(fd_, input_, sizeof input_, at_);
      if (got < 0) return MPG123_ERR;
      if (got == 0) {
        ended_ = true;
        continue;
      }
      at_ += got;
      if (mpg123_feed(handle_.get(), input_, static_cast<size_t>(got)) != MPG123_OK) return MPG123_ERR;
    }
  }

 private:
  int fd_;
  int64_t at_;
  Handle handle_;
  bool ended_ = false;
  unsigned char input_[kReadBytes];
};

// The first format the frames from start announce; false when none does.
bool FirstFormat(MpegFeed& feed, long* rate, int* channels) {
  // Junk before the first frame is skipped by libmpg123 itself; a file
  // that stays junk ends or fails here.
  for (int tries = 0; tries < 64; ++tries) {
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    int result = feed.Next(&audio, &bytes);
    if (result == MPG123_NEW_FORMAT) {
      int encoding = 0;
      return mpg123_getformat(feed.handle(), rate, channels, &encoding) == MPG123_OK && *rate > 0;
    }
    if (result == MPG123_DONE) return false;
  }
  return false;
}

class MpegDecoder : public AudioDecoder {
 public:
  MpegDecoder(int fd, std::unique_ptr<MpegFeed> feed, long rate, int channels, double duration)
      : AudioDecoder(AudioFormat::kMp3, static_cast<int>(rate), channels, duration),
        fd_(fd),
        feed_(std::move(feed)) {}

  bool SeekTo(double seconds) override {
    // The library's seek reads the file that was checked, through its descriptor.
    std::string path = "/proc/self/fd/" + std::to_string(fd_);
    int32_t frames = FramesForSeconds(path, seconds);
    if (frames < 0) return false;
    int64_t start = GetSeekOffset(path.c_str(), frames);
    if (start < 0) return false;
    auto feed = std::make_unique<MpegFeed>(fd_, start);
    if (!feed->ok()) return false;
    long rate = 0;
    int channels = 0;
    // Past the last frame there is nothing left to play.
    ended_ = !FirstFormat(*feed, &rate, &channels);
    if (!ended_ && (rate != sampleRate() || channels != this->channels())) ended_ = true;
    feed_ = std::move(feed);
    return true;
  }

  DecodeStep Decode(std::vector<int16_t>& pcm) override {
    if (ended_) return DecodeStep::kEnd;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    int result = feed_->Next(&audio, &bytes);
    if (result == MPG123_DONE) return DecodeStep::kEnd;
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(feed_->handle(), &rate, &channels, &encoding);
      // A song whose format changes midway goes on only when nothing but
      // the frames' own flags changed; else it ends where it changed.
      if (rate != sampleRate() || channels != this->channels()) return DecodeStep::kEnd;
      return DecodeStep::kMore;
    }
    // A damaged frame is skipped, as a player skips it.
    if (result != MPG123_OK) return result == MPG123_ERR ? DecodeStep::kError : DecodeStep::kMore;
    // A frame can decode to nothing (and no buffer): nothing to add.
    size_t values = audio ? bytes / sizeof(int16_t) : 0;
    if (values == 0) return DecodeStep::kMore;
    size_t old = pcm.size();
    pcm.resize(old + values);
    memcpy(pcm.data() + old, audio, values * sizeof(int16_t));
    return DecodeStep::kMore;
  }

 private:
  int fd_;
  std::unique_ptr<MpegFeed> feed_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenMpegDecoder(int fd, int64_t start) {
  auto feed = std::make_unique<MpegFeed>(fd, start);
  long rate = 0;
  int channels = 0;
  if (!feed->ok() || !FirstFormat(*feed, &rate, &channels)) return nullptr;
  // An estimate from the frames' bit rate (or a VBR header's frame count)
  // and the bytes left.
  double duration = 0;
  int64_t size = SongFileSize(fd);
  if (size > start) {
    mpg123_set_filesize(feed->handle(), static_cast<off_t>(size - start));
    off_t samples = mpg123_length(feed->handle());
    if (samples > 0) duration = static_cast<double>(samples) / static_cast<double>(rate);
  }
  return std::make_unique<MpegDecoder>(fd, std::move(feed), rate, channels, duration);
}

}  // namespace tunora_web

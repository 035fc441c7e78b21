#include "web/cgi/songs/song_format.h"

#include <algorithm>

#include "tunora_iphone.h"
#include "web/cgi/songs/audio_decoder.h"
#include "web/cgi/songs/seek_frames.h"

namespace tunora_web {
namespace {

std::optional<SongStart> SeekMp3(const SongFile& song, double seconds) {
  return SeekMp3Bytes(song.fd(), song.size(), seconds);
}

TranscodeResult TranscodeMp3(const SongFile& song, const SongStart& start, int kbps,
                             const TranscodeSink& sink) {
  return TranscodeToMp3(song.fd(), start.offset, kbps, sink);
}

// Any other format starts where its decoder finds the time.
std::optional<SongStart> SeekDecoded(const SongFile&, double seconds) {
  SongStart start;
  start.seconds = seconds;
  return start;
}

TranscodeResult TranscodeDecoded(const SongFile& song, const SongStart& start, int kbps,
                                 const TranscodeSink& sink) {
  OpenedDecoder opened = OpenAudioDecoder(song.fd());
  if (!opened.decoder || !opened.decoder->SeekTo(start.seconds)) return TranscodeResult();
  return TranscodeToMp3(*opened.decoder, kbps, sink);
}

SongFormat Decoded(AudioFormat format) {
  return {format, InfoOf(format).contentType, true, SeekDecoded, TranscodeDecoded};
}

const SongFormat kFormats[] = {
    {AudioFormat::kMp3, "audio/mpeg", false, SeekMp3, TranscodeMp3},
    Decoded(AudioFormat::kFlac),
    Decoded(AudioFormat::kAac),
    Decoded(AudioFormat::kAlac),
    Decoded(AudioFormat::kVorbis),
    Decoded(AudioFormat::kOpus),
};

}  // namespace

std::optional<SongStart> SeekMp3Bytes(int fd, int64_t size, double seconds) {
  // The library's seek reads the file that was checked, through its descriptor.
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  int32_t frames = FramesForSeconds(path, seconds);
  if (frames < 0) return std::nullopt;
  SongStart start;
  start.offset = std::min<int64_t>(GetSeekOffset(path.c_str(), frames), size);
  start.seconds = seconds;
  start.headers = {"X-Tunora-Seek-Frames: " + std::to_string(frames),
                   "X-Tunora-Start-Offset: " + std::to_string(start.offset)};
  return start;
}

const SongFormat& FormatOfSong(const SongFile& song) {
  AudioFormat format = SniffAudioFormat(song.fd());
  if (format == AudioFormat::kUnknown) {
    // A damaged file still goes out as stored with the type its name says.
    std::string path = song.record().szPath;
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos)
      format = FormatOfSuffix(path.substr(dot + 1));
  }
  for (const SongFormat& known : kFormats)
    if (known.format == format) return known;
  return kFormats[0];
}

}  // namespace tunora_web

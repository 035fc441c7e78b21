#include "web/cgi/songs/song_format.h"

#include <algorithm>

#include "tunora_iphone.h"
#include "web/cgi/songs/seek_frames.h"

namespace tunora_web {
namespace {

// From the frame boundary the library's seek offset gives for the time.
std::optional<SongStart> SeekMp3(const SongFile& song, double seconds) {
  // The library's seek reads the file that was checked, through its descriptor.
  std::string path = song.DescriptorPath();
  int32_t frames = FramesForSeconds(path, seconds);
  if (frames < 0) return std::nullopt;
  SongStart start;
  start.offset = std::min<int64_t>(GetSeekOffset(path.c_str(), frames), song.size());
  start.seconds = seconds;
  start.headers = {"X-Tunora-Seek-Frames: " + std::to_string(frames),
                   "X-Tunora-Start-Offset: " + std::to_string(start.offset)};
  return start;
}

TranscodeResult TranscodeMp3(const SongFile& song, const SongStart& start, int kbps,
                             const TranscodeSink& sink) {
  return TranscodeToMp3(song.fd(), start.offset, kbps, sink);
}

const SongFormat kMp3 = {"audio/mpeg", SeekMp3, TranscodeMp3};

}  // namespace

const SongFormat& FormatOfSong(const SongFile&) { return kMp3; }

}  // namespace tunora_web

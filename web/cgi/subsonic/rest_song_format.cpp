#include "web/cgi/subsonic/rest_song_format.h"

#include "web/cgi/songs/audio_decoder.h"

namespace tunora_web {

void FillSongFormat(RestNode& node, const tunora_host::SongDetails& song) {
  // A song added before scans said its format is one of the MP3s of old.
  std::string suffix = song.suffix.empty() ? "mp3" : song.suffix;
  AudioFormat format = FormatOfSuffix(suffix);
  std::string contentType = song.contentType.empty() ? InfoOf(format).contentType : song.contentType;
  node.Set("contentType", contentType).Set("suffix", suffix);
  if (format != AudioFormat::kMp3 && CanDecode(format)) {
    const AudioFormatInfo& mp3 = InfoOf(AudioFormat::kMp3);
    node.Set("transcodedContentType", mp3.contentType).Set("transcodedSuffix", mp3.suffix);
  }
  if (song.bitrate != 0) node.Set("bitRate", song.bitrate);
  if (song.sampleRate != 0) node.Set("samplingRate", song.sampleRate);
  if (song.channels != 0) node.Set("channelCount", song.channels);
}

}  // namespace tunora_web

#include "web/cgi/songs/audio_decoder.h"

#include "web/cgi/songs/flac_decoder.h"
#include "web/cgi/songs/mpeg_decoder.h"
#ifdef TUNORA_WEB_LIBAV
#include "web/cgi/songs/libav_decoder.h"
#endif

namespace tunora_web {

bool CanDecode(AudioFormat format) {
  switch (format) {
    case AudioFormat::kMp3:
    case AudioFormat::kFlac:
      return true;
    case AudioFormat::kUnknown:
      return false;
    default:
#ifdef TUNORA_WEB_LIBAV
      return true;
#else
      return false;
#endif
  }
}

OpenedDecoder OpenAudioDecoder(int fd) {
  OpenedDecoder opened;
  opened.format = SniffAudioFormat(fd);
  if (opened.format == AudioFormat::kUnknown) {
    opened.failure = DecoderFailure::kUnknownFormat;
    return opened;
  }
  if (!CanDecode(opened.format)) {
    opened.failure = DecoderFailure::kNotBuiltIn;
    return opened;
  }
  // MP3 and FLAC through the libraries every build has, so that the
  // appliance's build and this one decode them alike.
  if (opened.format == AudioFormat::kMp3)
    opened.decoder = OpenMpegDecoder(fd, 0);
  else if (opened.format == AudioFormat::kFlac)
    opened.decoder = OpenFlacDecoder(fd);
#ifdef TUNORA_WEB_LIBAV
  else
    opened.decoder = OpenLibavDecoder(fd, opened.format);
#endif
  opened.failure = opened.decoder ? DecoderFailure::kNone : DecoderFailure::kUndecodable;
  return opened;
}

}  // namespace tunora_web

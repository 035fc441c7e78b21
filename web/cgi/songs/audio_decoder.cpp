#include "web/cgi/songs/audio_decoder.h"

#include <string>

#include "web/cgi/frame/program_module.h"
#include "web/cgi/songs/decoder_module_entry.h"
#include "web/cgi/songs/flac_decoder.h"
#include "web/cgi/songs/mpeg_decoder.h"

namespace tunora_web {
namespace {

std::string& ModulePath() {
  static std::string path;
  return path;
}

// ffmpeg's libraries are some hundred shared objects with what they link:
// loaded for the songs that need them, not for every request.
TunoraOpenLibavDecoder LoadLibav() {
  static TunoraOpenLibavDecoder open = reinterpret_cast<TunoraOpenLibavDecoder>(
      LoadModuleEntry(ModulePath().empty() ? ProgramFolderFile(TUNORA_DECODER_MODULE_FILE) : ModulePath(),
                      TUNORA_DECODER_MODULE_ENTRY, "the decoder module", "only MP3 and FLAC songs decode"));
  return open;
}

}  // namespace

void UseDecoderModule(const std::string& path) { ModulePath() = path; }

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
  else if (TunoraOpenLibavDecoder open = LoadLibav())
    opened.decoder.reset(open(fd, static_cast<int>(opened.format)));
  else
    opened.failure = DecoderFailure::kNotBuiltIn;
  if (opened.decoder) opened.failure = DecoderFailure::kNone;
  return opened;
}

}  // namespace tunora_web

#include "scanner/tag_reader.h"

#include <stdio.h>
#include <stdlib.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "scanner/audio_kind.h"
#include "scanner/nfc_text.h"

namespace tunora_scanner {
namespace {

// TagLib's complaints about broken files would fill the log; the scan
// reports each file it skips itself.
class Quiet : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

void SilenceTagLib() {
  static Quiet quiet;
  TagLib::setDebugListener(&quiet);
}

std::string Text(const TagLib::String& text, bool multiline = false) {
  return NfcText(text.to8Bit(true), multiline);
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return toupper(c); });
  return text;
}

// The first value of the first key present.
std::string First(const TagLib::PropertyMap& map, std::initializer_list<const char*> keys,
                  bool multiline = false) {
  for (const char* key : keys) {
    auto found = map.find(key);
    if (found == map.end()) continue;
    for (const TagLib::String& value : found->second) {
      std::string text = Text(value, multiline);
      if (!text.empty()) return text;
    }
  }
  return "";
}

// "3", "3/12": the number and, when given, the total.
void Numbers(const std::string& text, uint32_t& number, uint32_t& total) {
  char* end = nullptr;
  unsigned long value = strtoul(text.c_str(), &end, 10);
  if (end != text.c_str() && value < 100000) number = static_cast<uint32_t>(value);
  if (end != nullptr && *end == '/') {
    unsigned long all = strtoul(end + 1, nullptr, 10);
    if (all < 100000) total = static_cast<uint32_t>(all);
  }
}

uint32_t Number(const std::string& text) {
  uint32_t number = 0, unused = 0;
  Numbers(text, number, unused);
  return number;
}

std::optional<double> Decibels(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double value = strtod(text.c_str(), &end);
  if (end == text.c_str() || !(value > -100 && value < 100)) return std::nullopt;
  return value;
}

void Genres(const TagLib::PropertyMap& map, std::vector<std::string>& genres) {
  auto found = map.find("GENRE");
  if (found == map.end()) return;
  for (const TagLib::String& value : found->second) {
    std::string all = Text(value);
    // One value often carries several ("Rock; Pop").
    size_t at = 0;
    while (at <= all.size()) {
      size_t end = all.find(';', at);
      if (end == std::string::npos) end = all.size();
      std::string genre = NfcText(all.substr(at, end - at));
      if (!genre.empty() && std::find(genres.begin(), genres.end(), genre) == genres.end())
        genres.push_back(genre);
      at = end + 1;
    }
  }
}

bool Truthy(const std::string& text) { return !text.empty() && text != "0" && Upper(text) != "FALSE"; }

// The tags every format's property map names alike.
void FromProperties(const TagLib::PropertyMap& map, ScannedSong& song) {
  song.title = First(map, {"TITLE"});
  song.artist = First(map, {"ARTIST"});
  song.albumArtist = First(map, {"ALBUMARTIST", "ALBUM ARTIST"});
  song.album = First(map, {"ALBUM"});
  song.composer = First(map, {"COMPOSER"});
  Genres(map, song.genres);
  song.genre = song.genres.empty() ? "" : song.genres.front();
  song.year = Number(First(map, {"DATE", "YEAR", "ORIGINALDATE"}));
  Numbers(First(map, {"TRACKNUMBER"}), song.track, song.trackTotal);
  Numbers(First(map, {"DISCNUMBER"}), song.disc, song.discTotal);
  if (uint32_t total = Number(First(map, {"TRACKTOTAL", "TOTALTRACKS"}))) song.trackTotal = total;
  if (uint32_t total = Number(First(map, {"DISCTOTAL", "TOTALDISCS"}))) song.discTotal = total;
  song.compilation = Truthy(First(map, {"COMPILATION"}));
  song.lyrics = First(map, {"LYRICS", "UNSYNCEDLYRICS"}, true);
  if (song.lyrics.empty()) {
    // An ID3v2 USLT frame with a description comes as LYRICS:<description>.
    for (const auto& entry : map) {
      if (entry.first.startsWith("LYRICS:") && !entry.second.isEmpty()) {
        song.lyrics = Text(entry.second.front(), true);
        if (!song.lyrics.empty()) break;
      }
    }
  }
  song.replayGain.trackGain = Decibels(First(map, {"REPLAYGAIN_TRACK_GAIN"}));
  song.replayGain.trackPeak = Decibels(First(map, {"REPLAYGAIN_TRACK_PEAK"}));
  song.replayGain.albumGain = Decibels(First(map, {"REPLAYGAIN_ALBUM_GAIN"}));
  song.replayGain.albumPeak = Decibels(First(map, {"REPLAYGAIN_ALBUM_PEAK"}));
}

// "[01:02.50]"
std::string LrcTime(uint64_t ms) {
  char stamp[48];
  snprintf(stamp, sizeof stamp, "[%02llu:%02llu.%02llu]", static_cast<unsigned long long>(ms / 60000),
           static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms / 10 % 100));
  return stamp;
}

// SYLT lyrics as LRC text; "" when the frame holds no lyrics it can time.
std::string Synced(const TagLib::ID3v2::SynchronizedLyricsFrame& frame, uint32_t sampleRate) {
  using Frame = TagLib::ID3v2::SynchronizedLyricsFrame;
  bool frames = frame.timestampFormat() == Frame::AbsoluteMpegFrames;
  if (!frames && frame.timestampFormat() != Frame::AbsoluteMilliseconds) return "";
  if (frames && sampleRate == 0) return "";
  std::string lrc;
  for (const Frame::SynchedText& line : frame.synchedText()) {
    // Layer III frames of 1152 samples.
    uint64_t ms = frames ? static_cast<uint64_t>(line.time) * 1152 * 1000 / sampleRate : line.time;
    lrc += LrcTime(ms) + Text(line.text) + "\n";
  }
  return lrc;
}

void FromId3v2(TagLib::ID3v2::Tag* tag, ScannedSong& song) {
  if (tag == nullptr) return;
  const TagLib::ID3v2::FrameListMap& frames = tag->frameListMap();
  song.embeddedPicture = song.embeddedPicture || (frames.contains("APIC") && !frames["APIC"].isEmpty());
  if (!frames.contains("SYLT")) return;
  for (TagLib::ID3v2::Frame* frame : frames["SYLT"]) {
    auto* synced = dynamic_cast<TagLib::ID3v2::SynchronizedLyricsFrame*>(frame);
    if (synced != nullptr && song.syncedLyrics.empty()) song.syncedLyrics = Synced(*synced, song.sampleRate);
  }
}

// iTunes keeps ReplayGain in free-form atoms, named in any case.
void FromMp4(TagLib::MP4::Tag* tag, ScannedSong& song) {
  if (tag == nullptr) return;
  const std::string prefix = "----:COM.APPLE.ITUNES:";
  for (const auto& item : tag->itemMap()) {
    std::string key = Upper(item.first.to8Bit(true));
    if (key == "COVR") {
      song.embeddedPicture = song.embeddedPicture || !item.second.toCoverArtList().isEmpty();
      continue;
    }
    if (key.compare(0, prefix.size(), prefix) != 0) continue;
    TagLib::StringList values = item.second.toStringList();
    if (values.isEmpty()) continue;
    std::optional<double> value = Decibels(Text(values.front()));
    std::string name = key.substr(prefix.size());
    if (name == "REPLAYGAIN_TRACK_GAIN") song.replayGain.trackGain = value;
    if (name == "REPLAYGAIN_TRACK_PEAK") song.replayGain.trackPeak = value;
    if (name == "REPLAYGAIN_ALBUM_GAIN") song.replayGain.albumGain = value;
    if (name == "REPLAYGAIN_ALBUM_PEAK") song.replayGain.albumPeak = value;
  }
}

void FromXiph(TagLib::Ogg::XiphComment* comment, const TagLib::PropertyMap& map, ScannedSong& song) {
  if (comment == nullptr) return;
  song.embeddedPicture = song.embeddedPicture || !comment->pictureList().isEmpty();
  // Opus gains are R128 (-23 LUFS) in 1/256 dB; ReplayGain's reference is 5 dB louder.
  auto r128 = [&](const char* key, std::optional<double>& gain) {
    std::string text = First(map, {key});
    if (gain || text.empty()) return;
    char* end = nullptr;
    long value = strtol(text.c_str(), &end, 10);
    if (end != text.c_str() && value > -32768 && value < 32768) gain = value / 256.0 + 5.0;
  };
  r128("R128_TRACK_GAIN", song.replayGain.trackGain);
  r128("R128_ALBUM_GAIN", song.replayGain.albumGain);
}

bool Properties(const TagLib::AudioProperties* audio, ScannedSong& song, std::string& why) {
  if (audio == nullptr || audio->sampleRate() <= 0 || audio->channels() <= 0) {
    why = "no audio stream found";
    return false;
  }
  song.durationMs = static_cast<uint32_t>(std::max(0, audio->lengthInMilliseconds()));
  song.duration = (song.durationMs + 500) / 1000;
  song.bitrate = static_cast<uint32_t>(std::max(0, audio->bitrate()));
  song.sampleRate = static_cast<uint32_t>(audio->sampleRate());
  song.channels = static_cast<uint32_t>(audio->channels());
  return true;
}

void Kind(ScannedSong& song, const char* suffix, const char* codec, const char* contentType) {
  song.suffix = suffix;
  song.codec = codec;
  song.contentType = contentType;
}

bool Read(TagLib::IOStream* stream, AudioKind kind, ScannedSong& song, std::string& why) {
  const auto style = TagLib::AudioProperties::Average;
  switch (kind) {
    case AudioKind::kMpeg: {
      TagLib::MPEG::File file(stream, TagLib::ID3v2::FrameFactory::instance(), true, style);
      if (!file.isValid() || !Properties(file.audioProperties(), song, why)) break;
      Kind(song, "mp3", "mp3", "audio/mpeg");
      FromProperties(file.properties(), song);
      FromId3v2(file.ID3v2Tag(), song);
      return true;
    }
    case AudioKind::kFlac: {
      TagLib::FLAC::File file(stream, TagLib::ID3v2::FrameFactory::instance(), true, style);
      if (!file.isValid() || !Properties(file.audioProperties(), song, why)) break;
      Kind(song, "flac", "flac", "audio/flac");
      TagLib::PropertyMap map = file.properties();
      FromProperties(map, song);
      song.embeddedPicture = !file.pictureList().isEmpty();
      FromXiph(file.xiphComment(), map, song);
      FromId3v2(file.ID3v2Tag(), song);
      return true;
    }
    case AudioKind::kMp4: {
      TagLib::MP4::File file(stream, true, style);
      if (!file.isValid() || !Properties(file.audioProperties(), song, why)) break;
      bool alac = file.audioProperties()->codec() == TagLib::MP4::Properties::ALAC;
      Kind(song, "m4a", alac ? "alac" : "aac", "audio/mp4");
      FromProperties(file.properties(), song);
      FromMp4(file.tag(), song);
      return true;
    }
    case AudioKind::kVorbis: {
      TagLib::Ogg::Vorbis::File file(stream, true, style);
      if (!file.isValid() || !Properties(file.audioProperties(), song, why)) break;
      Kind(song, "ogg", "vorbis", "audio/ogg");
      TagLib::PropertyMap map = file.properties();
      FromProperties(map, song);
      FromXiph(file.tag(), map, song);
      return true;
    }
    case AudioKind::kOpus: {
      TagLib::Ogg::Opus::File file(stream, true, style);
      if (!file.isValid() || !Properties(file.audioProperties(), song, why)) break;
      Kind(song, "opus", "opus", "audio/ogg");
      TagLib::PropertyMap map = file.properties();
      FromProperties(map, song);
      FromXiph(file.tag(), map, song);
      return true;
    }
    case AudioKind::kNone:
      why = "not a music file this server reads";
      return false;
  }
  if (why.empty()) why = "damaged or cut short";
  return false;
}

}  // namespace

bool ReadTags(int fd, ScannedSong& song, std::string& why) {
  SilenceTagLib();
  why.clear();
  AudioKind kind = SniffAudio(fd);
  if (kind == AudioKind::kNone) {
    why = "not a music file this server reads";
    return false;
  }
  // The stream closes its own copy of the descriptor.
  int copy = dup(fd);
  if (copy < 0) {
    why = "cannot be read";
    return false;
  }
  TagLib::FileStream stream(copy, true);
  if (!stream.isOpen()) {
    close(copy);
    why = "cannot be read";
    return false;
  }
  try {
    return Read(&stream, kind, song, why);
  } catch (const std::exception&) {
    why = "damaged tags";
    return false;
  }
}

}  // namespace tunora_scanner

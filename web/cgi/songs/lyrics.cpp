#include "web/cgi/songs/lyrics.h"

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/tfilestream.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <unistd.h>

#include "web/cgi/frame/utf8_text.h"

namespace tunora_web {
namespace {

std::string Line(const TagLib::String& text) {
  std::string line = ValidUtf8(text.to8Bit(true));
  if (line.size() > kMaxLyricLineBytes) line = ValidUtf8(line.substr(0, kMaxLyricLineBytes));
  // A synchronised line often carries its own line break.
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  while (!line.empty() && (line.front() == '\n' || line.front() == '\r')) line.erase(0, 1);
  return line;
}

bool Synced(const TagLib::ID3v2::SynchronizedLyricsFrame& frame, long sampleRate, Lyrics& lyrics) {
  using Frame = TagLib::ID3v2::SynchronizedLyricsFrame;
  if (frame.type() != Frame::Lyrics && frame.type() != Frame::Other) return false;
  bool frames = frame.timestampFormat() == Frame::AbsoluteMpegFrames;
  if (!frames && frame.timestampFormat() != Frame::AbsoluteMilliseconds) return false;
  if (frames && sampleRate <= 0) return false;
  for (const Frame::SynchedText& synched : frame.synchedText()) {
    if (lyrics.lines.size() >= kMaxLyricLines) break;
    int64_t time = synched.time;
    // MPEG Layer III frames of 1152 samples: the only kind these songs hold.
    int64_t ms = frames ? time * 1152 * 1000 / sampleRate : time;
    lyrics.lines.push_back({ms, Line(synched.text)});
  }
  lyrics.synced = !lyrics.lines.empty();
  lyrics.language = frame.language().size() == 3 ? std::string(frame.language().data(), 3) : "";
  return lyrics.synced;
}

void Unsynced(const TagLib::ID3v2::UnsynchronizedLyricsFrame& frame, Lyrics& lyrics) {
  std::string text = ValidUtf8(frame.text().to8Bit(true));
  size_t at = 0;
  while (at <= text.size() && lyrics.lines.size() < kMaxLyricLines) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.size() > kMaxLyricLineBytes) line = ValidUtf8(line.substr(0, kMaxLyricLineBytes));
    lyrics.lines.push_back({std::nullopt, line});
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  // Blank lines at the end are no part of the song.
  while (!lyrics.lines.empty() && lyrics.lines.back().text.empty()) lyrics.lines.pop_back();
  lyrics.language = frame.language().size() == 3 ? std::string(frame.language().data(), 3) : "";
}

}  // namespace

Lyrics ReadLyrics(int songFd) {
  Lyrics lyrics;
  int fd = dup(songFd);
  if (fd < 0) return lyrics;
  TagLib::FileStream stream(fd, true);
  if (!stream.isOpen()) {
    close(fd);
    return lyrics;
  }
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true);
  if (!file.isValid() || file.ID3v2Tag() == nullptr) return lyrics;
  long sampleRate = file.audioProperties() != nullptr ? file.audioProperties()->sampleRate() : 0;
  const TagLib::ID3v2::FrameListMap& frames = file.ID3v2Tag()->frameListMap();
  if (frames.contains("SYLT")) {
    for (TagLib::ID3v2::Frame* frame : frames["SYLT"]) {
      auto* synced = dynamic_cast<TagLib::ID3v2::SynchronizedLyricsFrame*>(frame);
      if (synced != nullptr && Synced(*synced, sampleRate, lyrics)) return lyrics;
      lyrics.lines.clear();
    }
  }
  if (frames.contains("USLT")) {
    for (TagLib::ID3v2::Frame* frame : frames["USLT"]) {
      auto* unsynced = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame);
      if (unsynced == nullptr) continue;
      Unsynced(*unsynced, lyrics);
      if (!lyrics.lines.empty()) return lyrics;
    }
  }
  return lyrics;
}

}  // namespace tunora_web

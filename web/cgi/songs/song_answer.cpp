#include "web/cgi/songs/song_answer.h"

#include <errno.h>
#include <math.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "web/cgi/frame/http_error.h"
#include "web/cgi/songs/audio_decoder.h"
#include "web/cgi/songs/byte_range.h"
#include "web/cgi/songs/song_format.h"
#include "web/cgi/songs/transcode_cache.h"
#include "web/cgi/songs/transcode_slots.h"

namespace tunora_web {
namespace {

// An open file whose bytes answer: the song as stored, or a kept encode.
struct OpenBytes {
  std::shared_ptr<void> owner;  // keeps fd open while the body is written
  int fd;
  int64_t size;
};

// total: what a Content-Range gives as the whole length, the length when
// none is given ("*": not known yet).
MediaAnswer FileBytes(const OpenBytes& file, const char* contentType, const SongStart& start,
                      const std::string& rangeHeader, const char* total = nullptr) {
  int64_t length = file.size - start.offset;
  ByteRange range = ParseByteRange(rangeHeader, length);
  if (range.kind == ByteRange::kUnsatisfiable)
    throw HttpError(ErrorKind::kRangeUnsatisfiable, "The range lies beyond the end of the song.",
                    {"Content-Range: bytes */" + std::to_string(length)});
  MediaAnswer answer;
  answer.status = range.kind == ByteRange::kPart ? 206 : 200;
  answer.headers = {std::string("Content-Type: ") + contentType, "Accept-Ranges: bytes",
                    "Cache-Control: no-store",
                    "Content-Length: " + std::to_string(range.last - range.first + 1)};
  if (answer.status == 206)
    answer.headers.push_back("Content-Range: bytes " + std::to_string(range.first) + "-" +
                             std::to_string(range.last) + "/" + (total ? total : std::to_string(length)));
  answer.headers.insert(answer.headers.end(), start.headers.begin(), start.headers.end());
  int64_t first = start.offset + range.first, last = start.offset + range.last;
  answer.body = [file, first, last](const BodySink& sink) {
    std::vector<char> buffer(64 * 1024);
    for (int64_t at = first; at <= last;) {
      size_t want =
          static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), last - at + 1));
      ssize_t got = pread(file.fd, buffer.data(), want, at);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw std::runtime_error("the song's file ended early");
      if (!sink(buffer.data(), static_cast<size_t>(got))) return;  // the player went away
      at += got;
    }
  };
  return answer;
}

std::string TranscodedHeader(int kbps) { return "X-Tunora-Transcoded-Kbps: " + std::to_string(kbps); }

// A kept encode: a file like any, with its length and ranges, from the
// frame its own seek gives for the time.
MediaAnswer KeptEncode(tunora_host::PlainFile kept, const SongAsk& ask) {
  auto owner = std::make_shared<tunora_host::PlainFile>(std::move(kept));
  OpenBytes file{owner, owner->fd(), owner->status().st_size};
  SongStart start;
  if (ask.seconds) {
    std::optional<SongStart> found = SeekMp3Bytes(file.fd, file.size, *ask.seconds);
    if (!found) throw HttpError(ErrorKind::kServerFault, "A kept re-encode has no frame to start on.");
    start = std::move(*found);
  }
  MediaAnswer answer = FileBytes(file, "audio/mpeg", start, ask.range);
  answer.headers.push_back(TranscodedHeader(ask.kbps));
  return answer;
}

// A range of an encode still being made, where all of it is made already:
// its whole length is not known yet. Nothing for any other range (one
// from the end needs that length), which a new encode answers.
std::optional<MediaAnswer> MakingPart(tunora_host::PlainFile making, const SongAsk& ask) {
  auto owner = std::make_shared<tunora_host::PlainFile>(std::move(making));
  OpenBytes file{owner, owner->fd(), owner->status().st_size};
  if (ask.range.find("=-") != std::string::npos ||
      ParseByteRange(ask.range, file.size).kind != ByteRange::kPart)
    return std::nullopt;
  MediaAnswer answer = FileBytes(file, "audio/mpeg", SongStart(), ask.range, "*");
  answer.headers.push_back(TranscodedHeader(ask.kbps));
  return answer;
}

// Re-encoded as it is made. The slot is taken only once the body is
// wanted (a HEAD encodes nothing) and before its first byte, so a busy
// server or a song that does not decode still gets an error answer. An
// estimated length is kept as a bound: the player's bytes are cut there,
// and an encode that ends before it ends the body short rather than
// filling it with bytes that are no audio. An encode of the whole song
// also goes to the cache, and is kept only once it reached the song's end.
MediaAnswer Reencoded(std::shared_ptr<SongFile> song, const SongFormat& format, const SongStart& start,
                      const SongAsk& ask, std::shared_ptr<TranscodeCache> cache, const std::string& key) {
  MediaAnswer answer;
  answer.headers = {"Content-Type: audio/mpeg", "Accept-Ranges: none", "Cache-Control: no-store",
                    TranscodedHeader(ask.kbps)};
  answer.headers.insert(answer.headers.end(), start.headers.begin(), start.headers.end());
  int64_t length = -1;
  if (ask.estimate) {
    double left = std::max(0.0, static_cast<double>(song->record().ulDuration) - start.seconds);
    length = static_cast<int64_t>(ceil(left * ask.kbps * 125));
    answer.headers.push_back("Content-Length: " + std::to_string(length));
  }
  int kbps = ask.kbps;
  std::string user = ask.user;
  bool whole = !ask.seconds;
  answer.body = [song, &format, start, kbps, length, user, whole, cache, key](const BodySink& sink) {
    TranscodeSlot slot(user);
    std::unique_ptr<tunora_host::FileReplacement> kept;
    if (cache && whole) kept = cache->Begin(key);
    int64_t sent = 0;
    TranscodeResult result =
        format.transcode(*song, start, kbps, [&](const unsigned char* data, size_t size) {
          if (kept && !tunora_host::WriteAll(kept->fd(), data, size)) kept.reset();
          size_t wanted = length < 0 ? size
                                     : static_cast<size_t>(std::min<int64_t>(
                                           static_cast<int64_t>(size), std::max<int64_t>(0, length - sent)));
          if (wanted > 0 && !sink(reinterpret_cast<const char*>(data), wanted)) return false;
          sent += static_cast<int64_t>(wanted);
          // Past the estimate the encode goes on for the cache alone.
          return length < 0 || sent < length || kept != nullptr;
        });
    if (result.outcome == TranscodeOutcome::kUndecodable && sent == 0)
      throw HttpError(ErrorKind::kUndecodable, "This song cannot be re-encoded.");
    if (result.outcome == TranscodeOutcome::kDone && kept) cache->Keep(key, *kept);
  };
  return answer;
}

// The rate of an MP3 made only because the stored format cannot be sent:
// that of the song where it is an MP3 rate, high enough for a lossy
// song's sound to come through again, at most LAME's highest.
int ReencodedKbps(uint32_t own) {
  return static_cast<int>(
      std::clamp<uint32_t>(std::max<uint32_t>(own, 192), kMinTranscodeKbps, kMaxTranscodeKbps));
}

}  // namespace

MediaAnswer AnswerSong(std::shared_ptr<SongFile> song, const SongAsk& ask) {
  const SongFormat& format = FormatOfSong(*song);
  // A song of unknown bit rate is re-encoded too: the cap was asked for.
  uint32_t own = song->record().ulBitrate;
  SongAsk reencode = ask;
  bool capped = ask.kbps > 0 && (own == 0 || static_cast<uint32_t>(ask.kbps) < own);
  bool mp3Only =
      format.format != AudioFormat::kMp3 && (ask.mp3 || (ask.browser && !InfoOf(format.format).browserPlays));
  if (!capped && (mp3Only || (ask.seconds && format.seeksReencoded))) {
    reencode.kbps = ask.kbps > 0 ? std::min(ask.kbps, ReencodedKbps(own)) : ReencodedKbps(own);
    capped = true;
  }
  std::shared_ptr<TranscodeCache> cache;
  std::string key;
  if (capped) {
    if (!CanDecode(format.format))
      throw HttpError(ErrorKind::kUndecodable, std::string("This server cannot re-encode ") +
                                                   InfoOf(format.format).suffix +
                                                   " songs: they play only as stored, from the start.");
    struct stat status;
    std::optional<TranscodeCache> opened = TranscodeCache::Open();
    if (opened && fstat(song->fd(), &status) == 0) {
      cache = std::make_shared<TranscodeCache>(std::move(*opened));
      key = TranscodeCache::KeyOf(status, reencode.kbps);
      if (tunora_host::PlainFile kept = cache->Find(key)) return KeptEncode(std::move(kept), reencode);
      if (tunora_host::PlainFile making = ask.seconds ? tunora_host::PlainFile() : cache->FindMaking(key))
        if (std::optional<MediaAnswer> part = MakingPart(std::move(making), reencode))
          return std::move(*part);
    }
  }
  SongStart start;
  if (ask.seconds) {
    std::optional<SongStart> found = format.seek(*song, *ask.seconds);
    if (!found) throw HttpError(ErrorKind::kBadRequest, "This song cannot be played from a given time.");
    start = std::move(*found);
  }
  if (!capped)
    return FileBytes(OpenBytes{song, song->fd(), song->size()}, format.contentType, start, ask.range);
  return Reencoded(song, format, start, reencode, cache, key);
}

}  // namespace tunora_web

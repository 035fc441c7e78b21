// stream, download and getCoverArt: a song's bytes or picture, opened only
// through song_file.h for the caller, as the page's stream.cgi and
// getcover.cgi open them. Ranges answer 206 with Content-Range.
#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "tunora_iphone.h"
#include "web/cgi/covers/song_cover.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/songs/byte_range.h"
#include "web/cgi/songs/seek_frames.h"
#include "web/cgi/songs/song_file.h"
#include "web/cgi/songs/transcode.h"
#include "web/cgi/songs/transcode_slots.h"
#include "web/cgi/subsonic/rest_endpoints.h"
#include "web/cgi/subsonic/rest_lookup.h"

namespace tunora_web {
namespace {

std::shared_ptr<SongFile> OpenRestSong(const RestCall& call, const std::string& text) {
  RestId id = RestIdOf(text, RestIdKind::kSong);
  std::optional<SongFile> song = OpenSongFile(call.user(), MediaIdOfSong(id));
  if (!song) throw RestError(kRestNotFound, "There is no such song in your music.");
  return std::make_shared<SongFile>(std::move(*song));
}

// Seconds: a plain decimal, a day at most.
double Seconds(const RestCall& call, const char* name) {
  std::optional<std::string> text = call.Param(name);
  if (!text) return 0;
  bool digits = !text->empty() && text->size() <= 16;
  for (char c : *text) digits = digits && ((c >= '0' && c <= '9') || c == '.');
  char* end = nullptr;
  double seconds = digits ? strtod(text->c_str(), &end) : -1;
  if (!digits || *end != '\0' || !(seconds >= 0 && seconds <= 86400))
    throw RestError(kRestGeneric, std::string("\"") + name + "\" is a number of seconds.");
  return seconds;
}

// The file's bytes from start, the part the Range header asks for.
MediaAnswer FileBytes(const RestCall& call, std::shared_ptr<SongFile> song, int64_t start,
                      std::vector<std::string> headers) {
  int64_t length = song->size() - start;
  ByteRange range = ParseByteRange(call.range, length);
  MediaAnswer answer;
  answer.headers = {"Content-Type: audio/mpeg", "Accept-Ranges: bytes", "Cache-Control: no-store"};
  if (range.kind == ByteRange::kUnsatisfiable) {
    answer.status = 416;
    answer.headers.push_back("Content-Range: bytes */" + std::to_string(length));
    answer.headers.push_back("Content-Length: 0");
    return answer;
  }
  answer.status = range.kind == ByteRange::kPart ? 206 : 200;
  answer.headers.push_back("Content-Length: " + std::to_string(range.last - range.first + 1));
  if (answer.status == 206)
    answer.headers.push_back("Content-Range: bytes " + std::to_string(range.first) + "-" +
                             std::to_string(range.last) + "/" + std::to_string(length));
  for (const std::string& line : headers) answer.headers.push_back(line);
  int64_t first = start + range.first, last = start + range.last;
  answer.body = [song, first, last](const BodySink& sink) {
    std::vector<char> buffer(64 * 1024);
    for (int64_t at = first; at <= last;) {
      size_t want =
          static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), last - at + 1));
      ssize_t got = pread(song->fd(), buffer.data(), want, at);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw std::runtime_error("the song's file ended early");
      if (!sink(buffer.data(), static_cast<size_t>(got))) return;  // the player went away
      at += got;
    }
  };
  return answer;
}

// The song re-encoded to MP3 at kbps from start: no ranges (200); a
// Content-Length from the remaining time and the rate only when the app
// asks to estimate it.
MediaAnswer Transcoded(std::shared_ptr<SongFile> song, int64_t start, double seconds, int kbps,
                       bool estimate) {
  MediaAnswer answer;
  answer.headers = {"Content-Type: audio/mpeg", "Accept-Ranges: none", "Cache-Control: no-store",
                    "X-Tunora-Transcoded-Kbps: " + std::to_string(kbps)};
  int64_t length = -1;
  if (estimate) {
    double left = std::max(0.0, static_cast<double>(song->record().ulDuration) - seconds);
    length = static_cast<int64_t>(ceil(left * kbps * 125));
    answer.headers.push_back("Content-Length: " + std::to_string(length));
  }
  // Taken before the header block goes out, so a busy server still answers an error.
  auto slot = std::make_shared<TranscodeSlot>();
  answer.body = [song, slot, start, kbps, length](const BodySink& sink) {
    int64_t sent = 0;
    TranscodeResult result =
        TranscodeToMp3(song->fd(), start, kbps, [&](const unsigned char* data, size_t size) {
          // An estimated length is kept exactly: cut beyond it, filled up below.
          if (length >= 0)
            size = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), length - sent));
          if (!sink(reinterpret_cast<const char*>(data), size)) return false;
          sent += static_cast<int64_t>(size);
          return length < 0 || sent < length;
        });
    if (result.outcome == TranscodeOutcome::kUndecodable) TUNORA_WEB_LOG("a song did not transcode");
    // Zero bytes, which players skip as no frame, up to the length promised.
    std::vector<char> zeros(16 * 1024, 0);
    while (length >= 0 && sent < length) {
      size_t size = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(zeros.size()), length - sent));
      if (!sink(zeros.data(), size)) return;
      sent += static_cast<int64_t>(size);
    }
  };
  return answer;
}

}  // namespace

MediaAnswer Stream(const RestCall& call) {
  std::shared_ptr<SongFile> song = OpenRestSong(call, call.Required("id"));
  double seconds = Seconds(call, "timeOffset");
  int64_t maxBitRate = call.Number("maxBitRate", 0, 0, 100000);
  std::string format = call.Param("format").value_or("");
  bool estimate = call.Flag("estimateContentLength", false);
  std::vector<std::string> headers;
  int64_t start = 0;
  if (seconds > 0) {
    // The library's seek reads the file that was checked, through its descriptor.
    std::string path = song->DescriptorPath();
    int32_t frames = FramesForSeconds(path, seconds);
    if (frames < 0) throw RestError(kRestGeneric, "This song cannot be played from a given time.");
    start = std::min<int64_t>(GetSeekOffset(path.c_str(), frames), song->size());
    headers.push_back("X-Tunora-Seek-Frames: " + std::to_string(frames));
    headers.push_back("X-Tunora-Start-Offset: " + std::to_string(start));
  }
  // Re-encoded (to MP3, the one encoder there is) only below the file's own
  // rate: "raw", no cap or a cap at or above it send the file as it is.
  uint32_t own = song->record().ulBitrate;
  if (format != "raw" && maxBitRate > 0 && (own == 0 || maxBitRate < own)) {
    int kbps = static_cast<int>(std::clamp<int64_t>(maxBitRate, kMinTranscodeKbps, kMaxTranscodeKbps));
    return Transcoded(song, start, seconds, kbps, estimate);
  }
  return FileBytes(call, song, start, headers);
}

MediaAnswer Download(const RestCall& call) {
  return FileBytes(call, OpenRestSong(call, call.Required("id")), 0, {});
}

// A song's picture; an album's is its first song's, an artist's that of
// its first album.
MediaAnswer GetCoverArt(const RestCall& call) {
  std::string text = call.Required("id");
  std::optional<unsigned> size;
  if (call.Param("size")) {
    int64_t asked = call.Number("size", 0, 1, 100000);
    size = static_cast<unsigned>(std::clamp<int64_t>(asked, kMinCoverSize, kMaxCoverSize));
  }
  std::optional<RestId> id = ParseRestId(text);
  if (!id) throw RestError(kRestNotFound, "There is no such picture.");
  CatalogScope scope = ScopeOf(call);
  std::string songId;
  if (id->kind == RestIdKind::kSong) {
    songId = text;
  } else if (id->kind == RestIdKind::kAlbum) {
    CatalogAlbum album = FindRestAlbum(scope, *id);
    songId = SongRestId(!album.coverOwner.empty(), album.coverId);
  } else if (id->kind == RestIdKind::kArtist) {
    CatalogArtist artist = FindRestArtist(scope, *id);
    std::vector<CatalogAlbum> albums = CatalogArtistAlbums(scope, artist.name);
    if (albums.empty() || albums.front().coverId == 0)
      throw RestError(kRestNotFound, "There is no such picture.");
    songId = SongRestId(!albums.front().coverOwner.empty(), albums.front().coverId);
  } else {
    throw RestError(kRestNotFound, "There is no such picture.");
  }
  std::shared_ptr<SongFile> song = OpenRestSong(call, songId);
  auto picture = std::make_shared<Picture>(SongCover(*song, size));
  MediaAnswer answer;
  // A personal cover must not outlive the session in the phone's cache.
  answer.headers = {"Content-Type: " + picture->type,
                    "Content-Length: " + std::to_string(picture->bytes.size()), "Cache-Control: no-store"};
  answer.body = [picture](const BodySink& sink) { sink(picture->bytes.data(), picture->bytes.size()); };
  return answer;
}

}  // namespace tunora_web

// stream, download and getCoverArt: a song's bytes or picture, opened only
// through song_file.h for the caller, as the page's stream.cgi and
// getcover.cgi open them; a song answers as song_answer.h makes it.
#include <stdlib.h>

#include <algorithm>
#include <memory>

#include "web/cgi/covers/default_cover_bitmap.h"
#include "web/cgi/covers/song_cover.h"
#include "web/cgi/songs/song_answer.h"
#include "web/cgi/songs/song_file.h"
#include "web/cgi/songs/transcode.h"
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

}  // namespace

MediaAnswer Stream(const RestCall& call) {
  std::shared_ptr<SongFile> song = OpenRestSong(call, call.Required("id"));
  SongAsk ask;
  ask.user = call.user();
  double seconds = Seconds(call, "timeOffset");
  if (seconds > 0) ask.seconds = seconds;
  int64_t maxBitRate = call.Number("maxBitRate", 0, 0, 100000);
  // Re-encoded only below the file's own rate: "raw", no cap or a cap at
  // or above it send the file as it is.
  std::string format = call.Param("format").value_or("");
  if (format != "raw" && maxBitRate > 0)
    ask.kbps = static_cast<int>(std::clamp<int64_t>(maxBitRate, kMinTranscodeKbps, kMaxTranscodeKbps));
  // MP3 is the one format songs are re-encoded to.
  ask.mp3 = format == "mp3";
  ask.estimate = call.Flag("estimateContentLength", false);
  ask.range = call.range;
  return AnswerSong(song, ask);
}

MediaAnswer Download(const RestCall& call) {
  SongAsk ask;
  ask.range = call.range;
  return AnswerSong(OpenRestSong(call, call.Required("id")), ask);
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
  auto picture = std::make_shared<Picture>(SongCover(*song, size, DefaultCoverBitmap));
  MediaAnswer answer;
  // A personal cover must not outlive the session in the phone's cache.
  answer.headers = {"Content-Type: " + picture->type,
                    "Content-Length: " + std::to_string(picture->bytes.size()), "Cache-Control: no-store"};
  answer.body = [picture](const BodySink& sink) { sink(picture->bytes.data(), picture->bytes.size()); };
  return answer;
}

}  // namespace tunora_web

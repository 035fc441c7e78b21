// GET getcover.cgi/ebdart/ID.jpg[?library=personal][&size=N]: the path the
// library writes as a song's cover. Answers the picture embedded in the
// song's file, found by id through the music library, or the default
// picture; with size, the picture scaled to fit N x N.
#include <sys/stat.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tfilestream.h>
#include <unistd.h>

#include <regex>

#include "web/cgi/covers/cover_cache.h"
#include "web/cgi/covers/default_cover.h"
#include "web/cgi/covers/picture_scaling.h"
#include "web/cgi/covers/picture_type.h"
#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/session/session_check.h"
#include "web/cgi/songs/song_file.h"

namespace tunora_web {
namespace {

struct Picture {
  std::string type;
  std::string bytes;
};

std::string ImageType(const std::string& declared, const std::string& bytes) {
  if (declared == "image/jpeg" || declared == "image/png" || declared == "image/gif" ||
      declared == "image/webp")
    return declared;
  if (bytes.compare(0, 4, "\x89PNG") == 0) return "image/png";
  if (bytes.compare(0, 3, "GIF") == 0) return "image/gif";
  return "image/jpeg";
}

// The front cover when the tag names one, else the first picture. TagLib
// reads a copy of the song's descriptor (its stream closes what it holds).
bool EmbeddedPicture(const SongFile& song, Picture& picture) {
  int fd = dup(song.fd());
  if (fd < 0) return false;
  TagLib::FileStream stream(fd, true);
  if (!stream.isOpen()) {
    close(fd);
    return false;
  }
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!file.isValid() || file.ID3v2Tag() == nullptr) return false;
  const TagLib::ID3v2::FrameList& frames = file.ID3v2Tag()->frameListMap()["APIC"];
  const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
  for (TagLib::ID3v2::Frame* frame : frames) {
    auto* attached = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
    if (attached == nullptr || attached->picture().isEmpty()) continue;
    if (chosen == nullptr || attached->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
      chosen = attached;
    if (attached->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) break;
  }
  if (chosen == nullptr) return false;
  picture.bytes.assign(chosen->picture().data(), chosen->picture().size());
  picture.type = ImageType(chosen->mimeType().to8Bit(), picture.bytes);
  return true;
}

constexpr unsigned kMinSize = 32, kMaxSize = 1024;

std::optional<unsigned> SizeParam(const Request& request) {
  std::optional<std::string> text = request.Param("size");
  if (!text) return std::nullopt;
  static const std::regex kSize("[1-9][0-9]{1,3}");
  unsigned size = std::regex_match(*text, kSize) ? static_cast<unsigned>(std::stoul(*text)) : 0;
  if (size < kMinSize || size > kMaxSize)
    throw HttpError(400, "\"size\" is a number of pixels from " + std::to_string(kMinSize) + " to " +
                             std::to_string(kMaxSize) + ".");
  return size;
}

Picture DefaultPicture() { return Picture{"image/svg+xml", kDefaultCoverSvg}; }

// The picture scaled to fit size x size, from the cover cache when it holds
// it. A picture of another format than JPEG or PNG goes as it is, one that
// does not decode becomes the default picture (which scales itself); without
// the scaler, the picture goes as it is and is not kept.
Picture SizedPicture(const SongFile& song, unsigned size) {
  struct stat status;
  std::optional<CoverCache> cache = fstat(song.fd(), &status) == 0 ? CoverCache::Open() : std::nullopt;
  std::string key = cache ? CoverCache::KeyOf(status, size) : "";
  if (cache) {
    std::optional<std::string> kept = cache->Find(key);
    if (kept && !ScalableType(*kept).empty()) return Picture{ScalableType(*kept), *kept};
  }
  Picture picture;
  if (!EmbeddedPicture(song, picture)) return DefaultPicture();
  if (ScalableType(picture.bytes).empty()) return picture;
  Scaled scaled = ScalePicture(picture.bytes, size);
  if (scaled.outcome == Scaled::kNoScaler) return picture;
  if (scaled.outcome == Scaled::kUndecodable) return DefaultPicture();
  if (cache) cache->Store(key, scaled.bytes);
  return Picture{ScalableType(scaled.bytes), scaled.bytes};
}

void GetCover(const Request& request) {
  RequireReadMethod(request);
  SessionUser user = RequireSession(request);
  // "/ebdart/<song number>.jpg": another shape is no picture of ours, another
  // text in the number's place a bad parameter.
  static const std::regex kCoverPath("/ebdart/(.*)\\.jpg");
  static const std::regex kNumber("[1-9][0-9]{0,8}");
  std::smatch match;
  if (!std::regex_match(request.pathInfo(), match, kCoverPath))
    throw HttpError(404, "There is no such picture.");
  if (!std::regex_match(match[1].str(), kNumber))
    throw HttpError(400, "A cover is named by its song's number.");
  std::optional<std::string> library = request.Param("library");
  if (library && *library != "personal" && *library != "shared")
    throw HttpError(400, "The library is \"shared\" or \"personal\".");
  std::string id = match[1].str();
  if (library && *library == "personal") id = "PersonalLibrary_" + id;
  std::optional<unsigned> size = SizeParam(request);
  SongFile song = OpenPlayableSong(user.name, id);

  Picture picture;
  if (size)
    picture = SizedPicture(song, *size);
  else if (!EmbeddedPicture(song, picture))
    picture = DefaultPicture();
  WriteHeader("Status: 200 OK");
  WriteHeader("Content-Type: " + picture.type);
  WriteHeader("Content-Length: " + std::to_string(picture.bytes.size()));
  // A personal cover must not outlive the session in the phone's cache.
  WriteHeader("Cache-Control: no-store");
  EndHeaders();
  if (!IsHead(request)) fwrite(picture.bytes.data(), 1, picture.bytes.size(), stdout);
  fflush(stdout);
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::GetCover); }

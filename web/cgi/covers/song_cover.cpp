#include "web/cgi/covers/song_cover.h"

#include <sys/stat.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tfilestream.h>
#include <unistd.h>

#include "web/cgi/covers/cover_cache.h"
#include "web/cgi/covers/default_cover.h"
#include "web/cgi/covers/picture_scaling.h"
#include "web/cgi/covers/picture_type.h"

namespace tunora_web {
namespace {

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

// The picture scaled to fit size x size, from the cover cache when it holds
// it. A picture of another format than JPEG or PNG goes as it is, one that
// does not decode becomes the fallback; without
// the scaler, the picture goes as it is and is not kept. So does it when no
// turn to scale came in time: the listener sees the right cover at once, the
// browser scales it, the server decodes nothing, and the next request, no
// longer kept waiting, scales it for the cache.
Picture SizedPicture(const SongFile& song, unsigned size, CoverFallback fallback) {
  struct stat status;
  std::optional<CoverCache> cache = fstat(song.fd(), &status) == 0 ? CoverCache::Open() : std::nullopt;
  std::string key = cache ? CoverCache::KeyOf(status, size) : "";
  if (cache) {
    std::optional<std::string> kept = cache->Find(key);
    if (kept && !ScalableType(*kept).empty()) return Picture{ScalableType(*kept), *kept};
  }
  Picture picture;
  if (!EmbeddedPicture(song, picture)) return fallback(size);
  if (ScalableType(picture.bytes).empty()) return picture;
  Scaled scaled = ScalePicture(picture.bytes, size);
  if (scaled.outcome == Scaled::kNoScaler || scaled.outcome == Scaled::kBusy) return picture;
  if (scaled.outcome == Scaled::kUndecodable) return fallback(size);
  if (cache) cache->Store(key, scaled.bytes);
  return Picture{ScalableType(scaled.bytes), scaled.bytes};
}

}  // namespace

Picture DefaultCoverVector(std::optional<unsigned>) { return Picture{"image/svg+xml", kDefaultCoverSvg}; }

Picture SongCover(const SongFile& song, std::optional<unsigned> size, CoverFallback fallback) {
  if (size) return SizedPicture(song, *size, fallback);
  Picture picture;
  if (!EmbeddedPicture(song, picture)) picture = fallback(std::nullopt);
  return picture;
}

}  // namespace tunora_web

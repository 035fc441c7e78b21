// getcover.cgi's size=N through its binary: the picture scaled to fit N x N
// in its own format, and the disk cache it comes from the second time.
#include <Magick++.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <filesystem>
#include <fstream>

#include "tunora_sim/admin.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

namespace fs = std::filesystem;

// Runs getcover.cgi on songs whose pictures are known and checks format, size and cache of what
// comes back. The suite setup tags copies of the shared song with four pictures and keeps their
// ids in static members; Cover then sends a request as alice and Read measures the answer. This
// folder is the cache the program uses when a request's settings name no other, so requests from
// several tests fill it. Tests that need another cache folder name their own in the settings.
const char kCacheFolder[] = "/tmp/tunora-webui-covers";

// Paints a single colour, because the tests compare only format and dimensions of scaled pictures.
// The format is set before the write, since it selects the encoder. The string takes an explicit
// length, as image data may hold zero bytes.
std::string Drawn(unsigned width, unsigned height, const std::string& magick) {
  Magick::Image image(Magick::Geometry(width, height), Magick::Color("#c04020"));
  image.magick(magick);
  Magick::Blob blob;
  image.write(&blob);
  return std::string(static_cast<const char*>(blob.data()), blob.length());
}

// Old APIC frames go first, so a second call on the same song replaces its picture instead of
// adding one. The tag owns the frame once it is added, so it must not be deleted here. A failed
// save throws, which stops the test from going on with the old picture.
void SetPicture(const std::string& path, const std::string& mime, const std::string& bytes) {
  TagLib::MPEG::File file(path.c_str(), false);
  file.ID3v2Tag(true)->removeFrames("APIC");
  auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
  frame->setMimeType(mime);
  frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
  frame->setPicture(TagLib::ByteVector(bytes.data(), static_cast<unsigned>(bytes.size())));
  file.ID3v2Tag()->addFrame(frame);
  if (!file.save(TagLib::MPEG::File::ID3v2)) throw std::runtime_error("cannot tag " + path);
}

// A folder that does not exist gives an empty list, so a cache that was never created counts as
// empty. The order of the names is unspecified.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

class CoverSizes : public WebTest {
 protected:
  static void SetUpTestSuite() {
    WebTest::SetUpTestSuite();
    if (root_.empty()) return;
    // GraphicsMagick has to be initialised before Drawn makes the first image.
    Magick::InitializeMagick(nullptr);
    jpegSong_ = AddPictureSong("wide", "image/jpeg", Drawn(300, 200, "JPEG"));
    pngSong_ = AddPictureSong("tall", "image/png", Drawn(120, 240, "PNG"));
    // Only the signature is that of a GIF. An answer with these same bytes shows that the program
    // passed them on without decoding them.
    gifSong_ = AddPictureSong("gif", "image/gif", "GIF89a not decoded here");
    // Starts as a JPEG does but has no image data, so the type looks right and decoding fails. The
    // blank after \xE0 also ends the hex escape.
    brokenSong_ = AddPictureSong("broken", "image/jpeg", "\xFF\xD8\xFF\xE0 no picture follows");
  }
  // The name must be unique within the suite: copy_file throws when the target exists. The file
  // has its picture before the simulator hears of the song, and the new id comes back as text,
  // ready for a request path.
  static std::string AddPictureSong(const std::string& name, const std::string& mime,
                                    const std::string& bytes) {
    std::string path = root_ + "/music/shared/" + name + ".mp3";
    fs::copy_file(sharedSongPath_, path);
    SetPicture(path, mime, bytes);
    tunora_sim::SongSpec song;
    song.path = path;
    song.title = name;
    return std::to_string(tunora_sim::AddSong(song));
  }
  // The path ends in .jpg whatever the picture's format; the real one shows in Content-Type.
  // Settings are laid over a copy of the server's variables, so they replace those of the same
  // name for this request only.
  static CgiAnswer Cover(const std::string& id, const std::string& query,
                         const std::map<std::string, std::string>& settings = {}) {
    CgiRequest request;
    request.pathInfo = "/ebdart/" + id + ".jpg";
    request.query = query;
    request.cookie = CookieOf("alice");
    std::map<std::string, std::string> server = Server();
    for (const auto& [name, value] : settings) server[name] = value;
    return RunCgi("getcover.cgi", request, server);
  }
  // The picture's format and size as GraphicsMagick reads them.
  static std::tuple<std::string, unsigned, unsigned> Read(const std::string& bytes) {
    Magick::Image image;
    // ping reads just the header, which is enough for format and size, and throws on bytes it
    // cannot recognise.
    image.ping(Magick::Blob(bytes.data(), bytes.size()));
    return {image.magick(), image.columns(), image.rows()};
  }

  static std::string jpegSong_, pngSong_, gifSong_, brokenSong_;
};

std::string CoverSizes::jpegSong_, CoverSizes::pngSong_, CoverSizes::gifSong_, CoverSizes::brokenSong_;

// The tighter side decides the scale and the other follows, rounded down: 300x200 at 32 gives 200
// * 32 / 300 = 21.3, so 32x21, and 120x240 at 60 gives 30x60. A picture is never enlarged, so 240
// and 480 both return 120x240.
TEST_F(CoverSizes, ScaledToFitTheSquareInTheirOwnFormat) {
  struct Case {
    std::string song;
    unsigned size;
    std::string type, magick;
    unsigned width, height;
  };
  for (const Case& c : {
           Case{jpegSong_, 32, "image/jpeg", "JPEG", 32, 21},
           Case{jpegSong_, 150, "image/jpeg", "JPEG", 150, 100},
           Case{jpegSong_, 1024, "image/jpeg", "JPEG", 300, 200},  // already fits: as it is
           Case{pngSong_, 60, "image/png", "PNG", 30, 60},
           Case{pngSong_, 480, "image/png", "PNG", 120, 240},
           Case{pngSong_, 240, "image/png", "PNG", 120, 240},
       }) {
    CgiAnswer answer = Cover(c.song, "size=" + std::to_string(c.size));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.Header("Content-Type"), c.type);
    EXPECT_EQ(answer.Header("Content-Length"), std::to_string(answer.body.size()));
    EXPECT_EQ(Read(answer.body), std::make_tuple(c.magick, c.width, c.height)) << c.song << " at " << c.size;
  }
}

// 31 and 1025 lie just outside the limits. The rest tests spelling: 0064 and 64.0 are refused
// although their value would be in range, an empty value is an error rather than a missing size,
// and the last number overflows 64 bits.
TEST_F(CoverSizes, SizesOutsideTheRangeAreRefused) {
  for (const char* size :
       {"31", "1025", "0", "-64", "64px", "", "0064", "1e3", "64.0", "99999999999999999999"}) {
    CgiAnswer answer = Cover(jpegSong_, std::string("size=") + size);
    EXPECT_EQ(answer.status, 400) << size << ": " << answer.body;
    EXPECT_NE(ParseJson(answer.body)["error"].asString().find("32 to 1024"), std::string::npos);
  }
}

// What does not scale goes as it is; what does not decode gives the default picture.
TEST_F(CoverSizes, PicturesThatDoNotScale) {
  CgiAnswer gif = Cover(gifSong_, "size=64");
  EXPECT_EQ(gif.status, 200);
  EXPECT_EQ(gif.Header("Content-Type"), "image/gif");
  EXPECT_EQ(gif.body, "GIF89a not decoded here");
  for (const std::string& song : {brokenSong_, std::string("2")}) {
    CgiAnswer answer = Cover(song, "size=64");
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.Header("Content-Type"), "image/svg+xml") << song;
  }
  // The default picture ignores the size: its bytes are the same with and without one.
  EXPECT_EQ(Cover("2", "size=64").body, Cover("2", "").body);
}

// The second answer comes from the cache; a changed song file gets a new picture.
TEST_F(CoverSizes, KeptByTheSongFileAndItsModificationTime) {
  // Earlier tests scale into this folder too, so it must be emptied for the count of one below to
  // hold.
  fs::remove_all(kCacheFolder);
  CgiAnswer first = Cover(jpegSong_, "size=100");
  ASSERT_EQ(first.status, 200);
  std::vector<std::string> kept = FilesIn(kCacheFolder);
  ASSERT_EQ(kept.size(), 1u);
  struct stat folder;
  ASSERT_EQ(stat(kCacheFolder, &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(Cover(jpegSong_, "size=100").body, first.body);

  std::string marker = Drawn(7, 7, "PNG");
  // A 7x7 PNG cannot result from scaling this JPEG to 100, so getting it back proves that the
  // answer was read from the kept file. The temporary stream closes at the end of the statement,
  // before the next request.
  std::ofstream(std::string(kCacheFolder) + "/" + kept[0], std::ios::binary) << marker;
  CgiAnswer cached = Cover(jpegSong_, "size=100");
  EXPECT_EQ(cached.body, marker);
  // The type follows the kept bytes, not the song's tag, which still says JPEG.
  EXPECT_EQ(cached.Header("Content-Type"), "image/png");

  // Rewriting the tag changes the song file, so the planted entry no longer matches; it stays
  // beside the new one, which makes two files. The suite shares this song, and the 300x200 sizes
  // in the first test hold only until here.
  SetPicture(root_ + "/music/shared/wide.mp3", "image/jpeg", Drawn(400, 400, "JPEG"));
  CgiAnswer changed = Cover(jpegSong_, "size=100");
  EXPECT_EQ(Read(changed.body), std::make_tuple(std::string("JPEG"), 100u, 100u));
  EXPECT_EQ(FilesIn(kCacheFolder).size(), 2u);
  // rfind at position 0 returns 0 only for a name that starts with the prefix, so this finds
  // temporary files left behind.
  for (const std::string& name : FilesIn(kCacheFolder)) EXPECT_NE(name.rfind(".tmp-", 0), 0u) << name;
}

TEST_F(CoverSizes, TheCacheHoldsAtMostItsBound) {
  std::string folder = "/tmp/small-cover-cache";
  std::map<std::string, std::string> settings = {{"TUNORA_COVER_CACHE", folder},
                                                 {"TUNORA_COVER_CACHE_ENTRIES", "3"}};
  // Six different sizes need six entries against a bound of three. The song is taller than wide,
  // so the height of each answer equals the size asked for.
  for (unsigned size = 40; size < 46; ++size) {
    CgiAnswer answer = Cover(pngSong_, "size=" + std::to_string(size), settings);
    EXPECT_EQ(std::get<2>(Read(answer.body)), size);
    EXPECT_LE(FilesIn(folder).size(), 3u);
  }
  // Exactly three, so the cache is trimmed to its bound and not simply emptied.
  EXPECT_EQ(FilesIn(folder).size(), 3u);
}

// A cache folder another account could write into, or a link put where it
// should be, is never used: the picture is scaled afresh and nothing is kept.
TEST_F(CoverSizes, ACacheFolderThatIsNotSafelyOursIsLeftAlone) {
  std::string open = "/tmp/open-cover-cache", target = "/tmp/link-target", link = "/tmp/linked-cover-cache";
  fs::create_directories(open);
  // Set explicitly, because the umask would otherwise take the write bits away from the new
  // folder.
  fs::permissions(open, fs::perms::all);
  fs::create_directories(target);
  fs::create_symlink(target, link);
  for (const std::string& folder : {open, link}) {
    CgiAnswer answer = Cover(jpegSong_, "size=50", {{"TUNORA_COVER_CACHE", folder}});
    EXPECT_EQ(answer.status, 200) << answer.body;
    // The width is 50 for the 300x200 picture as well as for the 400x400 one that replaces it.
    EXPECT_EQ(std::get<1>(Read(answer.body)), 50u);
  }
  EXPECT_TRUE(FilesIn(open).empty());
  // The link is checked through its target, where a file written through it would have landed.
  EXPECT_TRUE(FilesIn(target).empty());
}

}  // namespace
}  // namespace tunora_test

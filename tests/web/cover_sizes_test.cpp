// getcover.cgi's size=N through its binary: the picture scaled to fit N x N
// in its own format, and the disk cache it comes from the second time.
#include <Magick++.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "flat_png.h"
#include "tunora_sim/admin.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

namespace fs = std::filesystem;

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
    Magick::InitializeMagick(nullptr);
    jpegSong_ = AddPictureSong("wide", "image/jpeg", Drawn(300, 200, "JPEG"));
    pngPicture_ = Drawn(120, 240, "PNG");
    pngSong_ = AddPictureSong("tall", "image/png", pngPicture_);
    gifSong_ = AddPictureSong("gif", "image/gif", "GIF89a not decoded here");
    brokenSong_ = AddPictureSong("broken", "image/jpeg", "\xFF\xD8\xFF\xE0 no picture follows");
  }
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
  static CgiAnswer Cover(const std::string& id, const std::string& query,
                         const std::map<std::string, std::string>& settings = {},
                         const std::string& program = "getcover.cgi") {
    CgiRequest request;
    request.pathInfo = "/ebdart/" + id + ".jpg";
    request.query = query;
    request.cookie = CookieOf("alice");
    std::map<std::string, std::string> server = Server();
    for (const auto& [name, value] : settings) server[name] = value;
    return RunCgi(program, request, server);
  }
  // The picture's format and size as GraphicsMagick reads them.
  static std::tuple<std::string, unsigned, unsigned> Read(const std::string& bytes) {
    Magick::Image image;
    image.ping(Magick::Blob(bytes.data(), bytes.size()));
    return {image.magick(), image.columns(), image.rows()};
  }

  // The cover cache in the suite's state folder.
  static std::string CacheFolder() { return StateFolder() + "/covers"; }

  static std::string jpegSong_, pngSong_, gifSong_, brokenSong_, pngPicture_;
};

std::string CoverSizes::jpegSong_, CoverSizes::pngSong_, CoverSizes::gifSong_, CoverSizes::brokenSong_,
    CoverSizes::pngPicture_;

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

// An app gets a bitmap at the size asked where the page gets the SVG: iOS
// shows no SVG. The record's label is in the middle, as the SVG draws it.
TEST_F(CoverSizes, AppsGetTheDefaultPictureAsABitmap) {
  struct Case {
    std::string id, query;
    size_t side;
  } cases[] = {{"2", "&size=64", 64},
               {"2", "", 320},
               {brokenSong_, "&size=200", 200},
               {"2", "&size=5", 32},
               {"2", "&size=5000", 1024}};
  for (const Case& c : cases) {
    CgiAnswer answer = Rest("alice", "getCoverArt", "id=" + c.id + c.query);
    ASSERT_EQ(answer.status, 200) << c.id << c.query;
    ASSERT_EQ(answer.Header("Content-Type"), "image/png") << c.id << c.query << answer.body;
    Magick::Blob blob(answer.body.data(), answer.body.size());
    Magick::Image image(blob);
    EXPECT_EQ(image.columns(), c.side) << c.id << c.query;
    EXPECT_EQ(image.rows(), c.side) << c.id << c.query;
    Magick::ColorRGB middle = image.pixelColor(c.side * 56 / 100, c.side / 2);
    EXPECT_NEAR(middle.red(), 0xe9 / 255.0, 0.02) << c.id << c.query;
    EXPECT_NEAR(middle.blue(), 0x5b / 255.0, 0.02) << c.id << c.query;
    Magick::ColorRGB corner = image.pixelColor(0, 0);
    EXPECT_NEAR(corner.red(), 0x3a / 255.0, 0.02) << c.id << c.query;
  }
  // A picture of its own goes as it is, scaled as for the page.
  CgiAnswer own = Rest("alice", "getCoverArt", "id=" + jpegSong_ + "&size=64");
  EXPECT_EQ(own.Header("Content-Type"), "image/jpeg");
  EXPECT_TRUE(own.body == Cover(jpegSong_, "size=64").body);
}

// The second answer comes from the cache; a changed song file gets a new picture.
TEST_F(CoverSizes, KeptByTheSongFileAndItsModificationTime) {
  fs::remove_all(CacheFolder());
  CgiAnswer first = Cover(jpegSong_, "size=100");
  ASSERT_EQ(first.status, 200);
  std::vector<std::string> kept = FilesIn(CacheFolder());
  ASSERT_EQ(kept.size(), 1u);
  struct stat folder;
  ASSERT_EQ(stat(CacheFolder().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(Cover(jpegSong_, "size=100").body, first.body);

  std::string marker = Drawn(7, 7, "PNG");
  std::ofstream(CacheFolder() + "/" + kept[0], std::ios::binary) << marker;
  CgiAnswer cached = Cover(jpegSong_, "size=100");
  EXPECT_EQ(cached.body, marker);
  EXPECT_EQ(cached.Header("Content-Type"), "image/png");

  SetPicture(root_ + "/music/shared/wide.mp3", "image/jpeg", Drawn(400, 400, "JPEG"));
  CgiAnswer changed = Cover(jpegSong_, "size=100");
  EXPECT_EQ(Read(changed.body), std::make_tuple(std::string("JPEG"), 100u, 100u));
  EXPECT_EQ(FilesIn(CacheFolder()).size(), 2u);
  for (const std::string& name : FilesIn(CacheFolder())) EXPECT_NE(name.rfind(".tunora-tmp-", 0), 0u) << name;
}

TEST_F(CoverSizes, TheCacheHoldsAtMostItsBound) {
  std::string state = root_ + "/small-cache-state", folder = state + "/covers";
  MakeStateFolder(state);
  std::map<std::string, std::string> settings = {{"TUNORA_WEB_STATE_DIR", state},
                                                 {"TUNORA_COVER_CACHE_ENTRIES", "3"}};
  for (unsigned size = 40; size < 46; ++size) {
    CgiAnswer answer = Cover(pngSong_, "size=" + std::to_string(size), settings);
    EXPECT_EQ(std::get<2>(Read(answer.body)), size);
    EXPECT_LE(FilesIn(folder).size(), 3u);
  }
  EXPECT_EQ(FilesIn(folder).size(), 3u);
}

// The scale lock of the suite's state folder, held by the test until the
// object ends.
class HeldScaleLock {
 public:
  explicit HeldScaleLock(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot take the scale lock");
  }
  ~HeldScaleLock() { close(fd_); }
  HeldScaleLock(const HeldScaleLock&) = delete;
  HeldScaleLock& operator=(const HeldScaleLock&) = delete;

 private:
  int fd_;
};

// A flat PNG is a few hundred kilobytes however many pixels it claims; past
// 16 megapixels it is refused from its header, before a pixel is decoded,
// so it never needs the scale lock: refused at once even while another
// scale holds it. At the bound it still scales, within the memory the
// scaler allows itself.
TEST_F(CoverSizes, PicturesAreBoundedBy16Megapixels) {
  {
    HeldScaleLock busy(StateFolder() + "/cover-scale.lock");
    for (auto [width, height] : {std::pair{8192u, 4096u}, std::pair{4097u, 4096u}, std::pair{8193u, 16u}}) {
      std::string picture = FlatPng(width, height);
      std::string label = std::to_string(width) + "x" + std::to_string(height);
      EXPECT_LT(picture.size(), 300u * 1024) << label;
      std::string song = AddPictureSong("flat-" + label, "image/png", picture);
      CgiAnswer answer = Cover(song, "size=64");
      EXPECT_EQ(answer.status, 200) << answer.body;
      EXPECT_EQ(answer.Header("Content-Type"), "image/svg+xml") << label;
      EXPECT_EQ(answer.errors, "") << label << ": waited for the scale lock";
      EXPECT_EQ(Cover(song, "").body, picture) << label << ": as stored, it goes as it is";
    }
  }
  CgiAnswer bound = Cover(AddPictureSong("flat-bound", "image/png", FlatPng(4096, 4096)), "size=64");
  EXPECT_EQ(bound.status, 200) << bound.body;
  EXPECT_EQ(Read(bound.body), std::make_tuple(std::string("PNG"), 64u, 64u)) << bound.errors;
}

// One picture is scaled at a time on the appliance. A scale that does not
// get its turn in time, or finds no lock file it can use, sends the picture
// as it is, keeps nothing and says why in the server's log (once a minute);
// the next request scales it.
TEST_F(CoverSizes, OneScaleAtATime) {
  const std::string lock = StateFolder() + "/cover-scale.lock";
  const std::string elsewhere = root_ + "/not-the-scale-lock";
  struct Case {
    const char* what;
    std::function<std::unique_ptr<HeldScaleLock>()> arrange;
    const char* why;
  };
  const Case cases[] = {
      {"held by another scale", [&] { return std::make_unique<HeldScaleLock>(lock); },
       "taken by another scale all through the wait"},
      {"a folder",
       [&] {
         fs::create_directory(lock);
         return nullptr;
       },
       "Is a directory"},
      {"a link",
       [&] {
         fs::create_symlink(elsewhere, lock);
         return nullptr;
       },
       "a symbolic link"},
  };
  std::ofstream(elsewhere) << "";
  for (const Case& c : cases) {
    fs::remove_all(CacheFolder());
    fs::remove_all(lock);
    fs::remove(StateFolder() + "/cover-scale.logged");
    {
      std::unique_ptr<HeldScaleLock> held = c.arrange();
      CgiAnswer answer = Cover(pngSong_, "size=60");
      EXPECT_EQ(answer.status, 200) << c.what;
      EXPECT_EQ(answer.body, pngPicture_) << c.what << ": not as it is";
      EXPECT_NE(answer.errors.find("cover scale lock"), std::string::npos) << c.what << ": " << answer.errors;
      EXPECT_NE(answer.errors.find(c.why), std::string::npos) << c.what << ": " << answer.errors;
      EXPECT_TRUE(FilesIn(CacheFolder()).empty()) << c.what;
    }
    fs::remove_all(lock);
    EXPECT_EQ(fs::file_size(elsewhere), 0u) << c.what;
    CgiAnswer after = Cover(pngSong_, "size=60");
    EXPECT_EQ(std::get<2>(Read(after.body)), 60u) << c.what << ": " << after.errors;
    EXPECT_EQ(after.errors, "") << c.what;
  }
  struct stat status;
  ASSERT_EQ(stat(lock.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// A cache folder another account could enter, or a link put where it should
// be, is never used: the picture is scaled afresh and nothing is kept.
TEST_F(CoverSizes, ACacheFolderThatIsNotSafelyOursIsLeftAlone) {
  std::string openState = root_ + "/open-cache-state", linkState = root_ + "/linked-cache-state";
  std::string open = openState + "/covers", target = root_ + "/link-target";
  MakeStateFolder(openState);
  MakeStateFolder(linkState);
  fs::create_directories(open);
  fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  fs::create_directories(target);
  fs::create_symlink(target, linkState + "/covers");
  for (const std::string& state : {openState, linkState}) {
    CgiAnswer answer = Cover(jpegSong_, "size=50", {{"TUNORA_WEB_STATE_DIR", state}});
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(std::get<1>(Read(answer.body)), 50u);
  }
  EXPECT_TRUE(FilesIn(open).empty());
  EXPECT_TRUE(FilesIn(target).empty());
}

// A copy of getcover.cgi in folder, and the path to run it by: where the
// programs run through an emulator, the copy gets a launcher of its own like
// theirs.
std::string CopyGetcover(const std::string& folder) {
  std::string program = folder + "/getcover.cgi";
  fs::copy_file(TUNORA_GETCOVER_PROGRAM, program, fs::copy_options::overwrite_existing);
  std::ifstream launcherFile(std::string(TUNORA_CGI_DIR) + "/getcover.cgi", std::ios::binary);
  std::string launcher((std::istreambuf_iterator<char>(launcherFile)), std::istreambuf_iterator<char>());
  if (launcher.rfind("#!", 0) != 0) return program;
  size_t at = launcher.find(TUNORA_GETCOVER_PROGRAM);
  if (at == std::string::npos) throw std::runtime_error("a launcher that names another program: " + launcher);
  launcher.replace(at, strlen(TUNORA_GETCOVER_PROGRAM), program);
  program = folder + "/launch-getcover.cgi";
  std::ofstream(program, std::ios::binary) << launcher;
  fs::permissions(program, fs::perms::owner_all);
  return program;
}

// getcover.cgi alone in a folder, without its scaler module: a picture to
// scale goes as it is, with a line in the server's log, and is not kept as
// the scaled one.
TEST_F(CoverSizes, WithoutTheScalerModuleThePictureGoesAsItIs) {
  const std::string folder = "/tmp/getcover-alone";
  fs::create_directories(folder);
  std::string program = CopyGetcover(folder);
  fs::remove_all(CacheFolder());

  CgiAnswer answer = Cover(pngSong_, "size=60", {}, program);
  ASSERT_EQ(answer.status, 200) << answer.body << answer.errors;
  EXPECT_EQ(answer.Header("Content-Type"), "image/png");
  EXPECT_EQ(answer.body, pngPicture_);
  EXPECT_NE(answer.errors.find("cannot load the cover scaler"), std::string::npos) << answer.errors;
  EXPECT_TRUE(FilesIn(CacheFolder()).empty());
  // The program in its own folder still scales: the module is found by where
  // the program is, not by where it was started from.
  EXPECT_EQ(std::get<2>(Read(Cover(pngSong_, "size=60").body)), 60u);
}

// A suite of its own: it hands the appliance to another account and starts a
// new session file, which it removes again for the suites after it.
class CoversAsTheCgiAccount : public CoverSizes {
 protected:
  static void TearDownTestSuite() {
    fs::remove("/tmp/tunora_iphone.user");
    fs::remove("/tmp/tunora_iphone.user.lock");
    CoverSizes::TearDownTestSuite();
  }
};

// Served from a clone below a private home: the programs and the scaler
// module lie in a folder of mode 0700 that the account the programs work as
// cannot enter. The module still loads and the picture is scaled, natively
// and through the emulator alike.
TEST_F(CoversAsTheCgiAccount, TheScalerLoadsFromAFolderTheAccountCannotEnter) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to lower the ids";
  struct passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  for (const auto& entry : fs::recursive_directory_iterator(root_))
    lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid);
  lchown(root_.c_str(), nobody->pw_uid, nobody->pw_gid);
  fs::remove("/tmp/tunora_iphone.user");
  fs::remove("/tmp/tunora_iphone.user.lock");
  const std::string folder = "/tmp/private-programs";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);
  std::string program = CopyGetcover(folder);
  fs::copy_file(TUNORA_COVER_SCALER_MODULE, folder + "/getcover-scaler.so",
                fs::copy_options::overwrite_existing);

  std::map<std::string, std::string> server = Server();
  server["TUNORA_CGI_USER"] = "nobody";
  server["ASAN_OPTIONS"] = "detect_leaks=0";  // a process that changed its ids cannot be traced
  CgiRequest login;
  login.method = "POST";
  login.body = "user=alice&password=alice-secret";
  CgiAnswer session = RunCgi("login.cgi", login, server);
  ASSERT_EQ(session.status, 200) << session.body;

  CgiRequest cover;
  cover.pathInfo = "/ebdart/" + pngSong_ + ".jpg";
  cover.query = "size=60";
  cover.cookie = session.Header("Set-Cookie");
  CgiAnswer answer = RunCgi(program, cover, server);
  ASSERT_EQ(answer.status, 200) << answer.body << answer.errors;
  EXPECT_EQ(answer.errors.find("cannot load the cover scaler"), std::string::npos) << answer.errors;
  EXPECT_EQ(Read(answer.body), std::make_tuple(std::string("PNG"), 30u, 60u)) << answer.errors;
}

}  // namespace
}  // namespace tunora_test

// What stream.cgi, getcover.cgi and queue.cgi may open: only songs of the
// user's own libraries, by id, as regular files inside the library's folder.
// The fixture plants what a user who writes playlists and files over the
// file share could: entries naming the session file, /etc/passwd and another
// user's song, and songs the database knows whose files are links, FIFOs,
// folders, second hard links or lie outside the library.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fastcgi_runner.h"
#include "host/id_list.h"
#include "tunora_sim/admin.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

const char kSessionFile[] = "/tmp/tunora_iphone.user";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The id of the entry at position of the shared playlist number.
std::string EntryId(int playlist, int position) {
  const std::string s = "_VANOPLSSPTR_";
  return "PLSID" + s + std::to_string(playlist) + s + "0" + s + "no" + s + "0" + s + "0" + s +
         std::to_string(position);
}

class SongFiles : public WebTest {
 protected:
  static void SetUpTestSuite() {
    WebTest::SetUpTestSuite();
    if (root_.empty()) return;
    CookieOf("alice");  // the session file exists from here on
    std::string shared = root_ + "/music/shared";
    std::string outside = root_ + "/outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/secret.mp3") << "not in any library";
    std::filesystem::create_symlink("/etc/passwd", shared + "/link.mp3");
    std::filesystem::create_directory_symlink(outside, shared + "/way-out");
    std::filesystem::create_hard_link(outside + "/secret.mp3", shared + "/hard.mp3");
    std::filesystem::create_directory(shared + "/folder.mp3");
    if (mkfifo((shared + "/fifo.mp3").c_str(), 0644) != 0) throw std::runtime_error("mkfifo");
    for (const std::string& path :
         {shared + "/link.mp3", shared + "/way-out/secret.mp3", shared + "/hard.mp3", shared + "/folder.mp3",
          shared + "/fifo.mp3", outside + "/secret.mp3", shared + "/../outside/secret.mp3",
          std::string(kSessionFile)}) {
      tunora_sim::SongSpec song;
      song.path = path;
      song.title = "planted";
      song.fileSize = 1;
      plantedIds_.push_back(std::to_string(tunora_sim::AddSong(song)));
    }
    // Songs in a subfolder, reached directly and through a folder link that
    // stays inside the library.
    std::filesystem::create_directories(shared + "/sub/deep");
    std::ofstream(shared + "/sub/deep/song.mp3") << "a song below";
    std::filesystem::create_directory_symlink(shared + "/sub", shared + "/inner");
    for (const std::string& path : {shared + "/sub/deep/song.mp3", shared + "/inner/deep/song.mp3"}) {
      tunora_sim::SongSpec song;
      song.path = path;
      song.title = "below";
      song.fileSize = 12;
      belowIds_.push_back(std::to_string(tunora_sim::AddSong(song)));
    }
    tunora_sim::PlaylistSpec playlist;
    playlist.kind = "shared";
    playlist.name = "Planted";
    playlist.entries = {kSessionFile, "/etc/passwd", alicesSongPath(), sharedSongPath_, shared + "/link.mp3"};
    playlist_ = tunora_sim::AddPlaylist(playlist);
  }

  static std::string alicesSongPath() {
    return tunora_sim::FindUser("alice")->spec.personalLibraryFolder + "/home.mp3";
  }
  static CgiAnswer Stream(const std::string& id, const std::string& user) {
    CgiRequest request;
    request.query = "id=" + FormEncode(id);
    request.cookie = CookieOf(user);
    return Run("stream.cgi", request);
  }

  static std::vector<std::string> plantedIds_;
  static std::vector<std::string> belowIds_;
  static int playlist_;
};

std::vector<std::string> SongFiles::plantedIds_;
std::vector<std::string> SongFiles::belowIds_;
int SongFiles::playlist_ = 0;

TEST_F(SongFiles, PlaylistEntriesThatAreNoSongOfTheUserNeverStream) {
  struct {
    int position;
    const char* user;
    const char* playsAs;  // the song id it streams as, or "" when not available
  } cases[] = {
      {0, "bob", ""},                     // the session file
      {1, "bob", ""},                     // /etc/passwd
      {2, "bob", ""},                     // alice's personal song
      {2, "alice", "PersonalLibrary_1"},  // her own
      {3, "bob", "1"},                    // a shared song
      {4, "bob", ""},                     // a known song whose file is a link
  };
  std::string secrets[] = {FileBytes(kSessionFile), FileBytes("/etc/passwd"), FileBytes(alicesSongPath())};
  for (const auto& c : cases) {
    std::string id = EntryId(playlist_, c.position);
    std::string what = std::to_string(c.position) + " for " + c.user;
    CgiAnswer queued = Post("queue.cgi", "ids=" + FormEncode(id), CookieOf(c.user));
    ASSERT_EQ(queued.status, 200) << what << ": " << queued.body;
    Json::Value item = ParseJson(queued.body)["items"][0];
    CgiAnswer streamed = Stream(id, c.user);
    if (*c.playsAs == '\0') {
      EXPECT_FALSE(item["available"].asBool()) << what;
      EXPECT_FALSE(item.isMember("stream")) << what;
      EXPECT_EQ(item["cover"].asString(), "/3rdparty/Tunora/images/_1x/audio_default_songs.png") << what;
      EXPECT_EQ(streamed.status, 404) << what;
      for (const std::string& secret : secrets)
        EXPECT_EQ(streamed.body.find(secret), std::string::npos) << what << ": streamed a file not its own";
    } else {
      EXPECT_TRUE(item["available"].asBool()) << what;
      EXPECT_EQ(item["stream"].asString(), std::string("/3rdparty/Tunora/webUI/stream.cgi?id=") + c.playsAs)
          << what;
      EXPECT_EQ(streamed.status, 200) << what;
      EXPECT_EQ(streamed.body, FileBytes(c.position == 2 ? alicesSongPath() : sharedSongPath_)) << what;
    }
    EXPECT_EQ(queued.body.find(root_), std::string::npos) << what << ": a file-system path went out";
  }
}

TEST_F(SongFiles, KnownSongsWhoseFilesAreNotPlainFilesOfTheLibraryAreNotAvailable) {
  // Every planted song: a link, a folder link out, a second hard link, a
  // folder, a FIFO, a file outside, a ".." way out, the session file.
  ASSERT_EQ(plantedIds_.size(), 8u);
  for (const std::string& id : plantedIds_) {
    EXPECT_EQ(Stream(id, "bob").status, 404) << "song " << id;
    EXPECT_EQ(Get("getcover.cgi/ebdart/" + id + ".jpg", "", CookieOf("bob")).status, 404) << "song " << id;
    CgiAnswer queued = Post("queue.cgi", "ids=" + id, CookieOf("bob"));
    ASSERT_EQ(queued.status, 200) << id;
    EXPECT_FALSE(ParseJson(queued.body)["items"][0]["available"].asBool()) << "song " << id;
  }
  // The real songs beside them still play.
  EXPECT_EQ(Stream("1", "bob").status, 200);
  EXPECT_EQ(Stream("PersonalLibrary_1", "alice").status, 200);
}

TEST_F(SongFiles, SongsBelowTheLibraryPlayDirectlyAndThroughALinkThatStaysInside) {
  // One queue: each song's folder checked in the same program, beside ways
  // out of the library.
  ASSERT_EQ(belowIds_.size(), 2u);
  std::vector<std::string> ids = {belowIds_[0], plantedIds_[1], belowIds_[1], plantedIds_[6], "1"};
  CgiAnswer queued = Post("queue.cgi", "ids=" + FormEncode(tunora_host::JoinIdList(ids)), CookieOf("bob"));
  ASSERT_EQ(queued.status, 200) << queued.body;
  Json::Value items = ParseJson(queued.body)["items"];
  ASSERT_EQ(items.size(), ids.size());
  const bool available[] = {true, false, true, false, true};
  for (Json::ArrayIndex i = 0; i < items.size(); ++i)
    EXPECT_EQ(items[i]["available"].asBool(), available[i]) << "song " << ids[i];
  EXPECT_EQ(items[0]["size"].asInt(), 12);
  CgiAnswer streamed = Stream(belowIds_[1], "bob");
  EXPECT_EQ(streamed.status, 200);
  EXPECT_NE(streamed.body.find("a song below"), std::string::npos);
}

// A worker keeps the library folder between requests: once the shared
// music link names another folder, the old folder's songs are outside it.
TEST_F(SongFiles, AWorkerSeesTheLibraryFolderMove) {
  ASSERT_FALSE(belowIds_.empty());
  FastCgiWorker worker("queue.cgi", Server());
  auto available = [&](const std::string& id) {
    CgiRequest request;
    request.method = "POST";
    request.body = "ids=" + FormEncode(id);
    request.cookie = CookieOf("bob");
    CgiAnswer answer = worker.Run(request, Server());
    EXPECT_EQ(answer.status, 200) << answer.body << worker.Errors();
    return ParseJson(answer.body)["items"][0]["available"].asBool();
  };
  EXPECT_TRUE(available(belowIds_[0]));
  std::string shared = std::filesystem::read_symlink("/var/services/music");
  std::string elsewhere = root_ + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  ASSERT_EQ(unlink("/var/services/music"), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), "/var/services/music"), 0);
  bool moved = available(belowIds_[0]);
  ASSERT_EQ(unlink("/var/services/music"), 0);
  ASSERT_EQ(symlink(shared.c_str(), "/var/services/music"), 0);
  EXPECT_FALSE(moved) << "a song of the folder the library left";
  EXPECT_TRUE(available(belowIds_[0]));
}

}  // namespace
}  // namespace tunora_test

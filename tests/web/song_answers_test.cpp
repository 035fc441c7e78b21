// A song as the page's stream.cgi and the REST API's stream answer it, and
// the errors of the code below them as each front says them: the page with
// its status and {"error"}, the API with a subsonic-response in the format
// asked. On a real MP3, a file that is no audio and a song whose file is gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "decoded_mp3.h"
#include "in_process_state.h"
#include "made_mp3.h"
#include "tunora_sim/admin.h"
#include "web/cgi/accounts/app_password_store.h"
#include "web/cgi/songs/song_answer.h"
#include "web/cgi/songs/song_file.h"
#include "web/cgi/songs/transcode_slots.h"
#include "web/cgi/state/kept_files.h"

namespace tunora_test {
namespace {

constexpr int kSongSeconds = 8;

// Holds the lock files prefix0 .. prefix(count-1), as running encodes hold them.
class SlotsTaken {
 public:
  SlotsTaken(const std::string& prefix, int count) {
    for (int slot = 0; slot < count; ++slot) {
      std::string path = prefix + std::to_string(slot);
      int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) ADD_FAILURE() << path << " is not free";
      held_.push_back(fd);
    }
  }
  ~SlotsTaken() {
    for (int fd : held_)
      if (fd >= 0) close(fd);
  }

 private:
  std::vector<int> held_;
};

// Every slot of all.
class AllSlotsTaken : public SlotsTaken {
 public:
  explicit AllSlotsTaken(const std::string& folder)
      : SlotsTaken(folder + "/transcode-slot-", tunora_web::TranscodeSlotCount()) {}
};

class SongAnswers : public InProcessStateTest {
 protected:
  static void SetUpTestSuite() {
    WebTest::SetUpTestSuite();
    if (root_.empty()) return;
    realId_ = AddShared("real.mp3", MakeMp3(kSongSeconds, 192));
    brokenId_ = AddShared("broken.mp3", std::string(100000, 'x'));
    goneId_ = AddShared("gone.mp3", MakeMp3(1, 192));
    std::filesystem::remove(root_ + "/music/shared/gone.mp3");
  }
  void SetUp() override {
    InProcessStateTest::SetUp();
    if (apiKey_.empty()) apiKey_ = tunora_web::AppPasswordStore::Open().Create("bob", "tests").password;
  }

  // A shared song of 192 kbit/s, as the music database states it.
  static std::string AddShared(const std::string& name, const std::string& bytes) {
    std::string path = root_ + "/music/shared/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    tunora_sim::SongSpec song;
    song.path = path;
    song.title = name;
    song.artist = "Band";
    song.album = "Answers";
    song.duration = kSongSeconds;
    song.bitrate = 192;
    song.sampleRate = 44100;
    return std::to_string(tunora_sim::AddSong(song));
  }

  static CgiAnswer Page(const std::string& program, const std::string& method, const std::string& query,
                        const std::string& range = "") {
    CgiRequest request;
    request.method = method;
    (method == "POST" ? request.body : request.query) = query;
    request.cookie = CookieOf("bob");
    if (!range.empty()) request.variables["HTTP_RANGE"] = range;
    return Run(program, request);
  }
  static CgiAnswer Api(const std::string& endpoint, const std::string& query, const std::string& range = "",
                       const std::string& method = "GET") {
    CgiRequest request;
    request.method = method;
    request.pathInfo = "/" + endpoint;
    request.query = "v=1.16.1&c=tests&apiKey=" + apiKey_ + "&" + query;
    if (!range.empty()) request.variables["HTTP_RANGE"] = range;
    return Run("rest.cgi", request);
  }

  static std::string realId_, brokenId_, goneId_, apiKey_;
};

std::string SongAnswers::realId_;
std::string SongAnswers::brokenId_;
std::string SongAnswers::goneId_;
std::string SongAnswers::apiKey_;

TEST_F(SongAnswers, EveryErrorReachesEachFrontInItsOwnTerms) {
  std::string stateFolder = StateFolder();
  std::string store = stateFolder + "/listening.db";
  std::unique_ptr<AllSlotsTaken> slots;
  auto takeSlots = [&](bool on) { slots = on ? std::make_unique<AllSlotsTaken>(stateFolder) : nullptr; };
  auto breakStore = [&](bool on) {
    std::filesystem::remove(store);
    if (on) std::filesystem::create_symlink("/dev/null", store);
  };
  std::string real = "id=" + realId_, broken = "id=" + brokenId_, gone = "id=" + goneId_;
  struct Asked {
    std::string program, method, query;
  };
  struct Expected {
    int pageStatus, apiCode, apiStatus;
    const char* header = nullptr;  // one the answer of both fronts carries
  };
  struct Case {
    const char* what;
    Asked page, api;  // the api's program is the endpoint
    std::string range;
    std::function<void(bool)> state;  // made before the calls, undone after
    Expected expected;
  } cases[] = {
      {"an id with a NUL",
       {"stream.cgi", "GET", "id=1%00"},
       {"stream", "GET", "id=1%00"},
       "",
       {},
       {400, 0, 200}},
      {"no such song",
       {"stream.cgi", "GET", "id=99999"},
       {"stream", "GET", "id=99999"},
       "",
       {},
       {404, 70, 200}},
      {"a song whose file is gone",
       {"stream.cgi", "GET", gone},
       {"stream", "GET", gone},
       "",
       {},
       {404, 70, 200}},
      {"a range beyond the song",
       {"stream.cgi", "GET", real},
       {"stream", "GET", real},
       "bytes=99999999-",
       {},
       {416, 0, 416, "Content-Range"}},
      {"a re-encode with every slot taken",
       {"stream.cgi", "GET", real + "&br=64"},
       {"stream", "GET", real + "&maxBitRate=64"},
       "",
       takeSlots,
       {503, 0, 200, "Retry-After"}},
      {"a song that does not decode, its length estimated",
       {"stream.cgi", "GET", broken + "&br=64&estimate=1"},
       {"stream", "GET", broken + "&maxBitRate=64&estimateContentLength=true"},
       "",
       {},
       {400, 0, 200}},
      {"the listening store unusable",
       {"listening.cgi", "POST", real + "&star=1"},
       {"star", "GET", real},
       "",
       breakStore,
       {503, 0, 200}},
  };
  const auto& formats = kApiFormats;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Expected& expected = c.expected;
    if (c.state) c.state(true);
    CgiAnswer page = Page(c.page.program, c.page.method, c.page.query, c.range);
    EXPECT_EQ(page.status, expected.pageStatus) << page.body;
    EXPECT_EQ(page.Header("Content-Type"), "application/json");
    EXPECT_TRUE(ParseJson(page.body)["error"].isString()) << page.body;
    if (expected.header) {
      EXPECT_NE(page.Header(expected.header), "");
    }
    for (const auto& f : formats) {
      SCOPED_TRACE(f.format);
      CgiAnswer api = Api(c.api.program, c.api.query + "&f=" + f.format + "&callback=cb", c.range);
      EXPECT_EQ(api.status, expected.apiStatus) << api.body;
      EXPECT_EQ(api.Header("Content-Type"), f.type);
      Json::Value response = ResponseOf(api, f.format);
      EXPECT_EQ(response["status"].asString(), "failed") << api.body;
      EXPECT_EQ(response["error"]["code"].asInt(), expected.apiCode) << api.body;
      if (expected.header && expected.apiStatus != 200) {
        EXPECT_NE(api.Header(expected.header), "");
      }
    }
    if (c.state) c.state(false);
  }
}

TEST_F(SongAnswers, JsonpNeedsACallbackThatIsAFunctionName) {
  for (const char* callback : {"", "alert(1)", "a%3Bb", "1cb"}) {
    CgiAnswer answer = Api("ping", std::string("f=jsonp&callback=") + callback);
    SCOPED_TRACE(callback);
    EXPECT_EQ(answer.Header("Content-Type"), "application/json");
    Json::Value response = ParseJson(answer.body)["subsonic-response"];
    EXPECT_EQ(response["error"]["code"].asInt(), 10) << answer.body;
  }
  CgiAnswer ping = Api("ping", "f=jsonp&callback=app.answers_1");
  EXPECT_EQ(ping.body.rfind("app.answers_1({\"subsonic-response\":{", 0), 0u) << ping.body;
}

TEST_F(SongAnswers, AHeadEncodesNothingSoTakesNoSlot) {
  AllSlotsTaken slots(StateFolder());
  CgiAnswer page = Page("stream.cgi", "HEAD", "id=" + realId_ + "&br=64");
  CgiAnswer api = Api("stream", "id=" + realId_ + "&maxBitRate=64", "", "HEAD");
  for (const CgiAnswer* answer : {&page, &api}) {
    EXPECT_EQ(answer->status, 200) << answer->body;
    EXPECT_EQ(answer->Header("X-Tunora-Transcoded-Kbps"), "64");
    EXPECT_EQ(answer->body, "");
  }
}

TEST_F(SongAnswers, BothFrontsAnswerTheSameSongTheSameWay) {
  // From 4 s: the file from the seek offset, or that re-encoded; either way
  // the player is told where it starts.
  CgiAnswer plain = Page("stream.cgi", "GET", "id=" + realId_ + "&t=4");
  ASSERT_EQ(plain.status, 200) << plain.body;
  std::string frames = plain.Header("X-Tunora-Seek-Frames");
  std::string offset = plain.Header("X-Tunora-Start-Offset");
  ASSERT_NE(frames, "");
  CgiAnswer pageSaver = Page("stream.cgi", "GET", "id=" + realId_ + "&t=4&br=64");
  CgiAnswer apiSaver = Api("stream", "id=" + realId_ + "&timeOffset=4&maxBitRate=64");
  CgiAnswer apiPlain = Api("stream", "id=" + realId_ + "&timeOffset=4");
  for (const CgiAnswer* answer : {&pageSaver, &apiSaver, &apiPlain}) {
    ASSERT_EQ(answer->status, 200) << answer->body;
    EXPECT_EQ(answer->Header("X-Tunora-Seek-Frames"), frames);
    EXPECT_EQ(answer->Header("X-Tunora-Start-Offset"), offset);
    EXPECT_EQ(answer->Header("Content-Type"), "audio/mpeg");
  }
  EXPECT_EQ(apiPlain.body, plain.body);
  EXPECT_NEAR(Decode(pageSaver.body).seconds, kSongSeconds - 4, 0.15);
  EXPECT_NEAR(Decode(apiSaver.body).seconds, kSongSeconds - 4, 0.15);
}

TEST_F(SongAnswers, OneUserReencodesTwoSongsAtOnceAndNoMore) {
  // bob's two, as two running encodes of his hold them ("bob" in hex).
  SlotsTaken bobs(StateFolder() + "/transcode-user-626f62-", tunora_web::kTranscodesPerUser);
  CgiAnswer third = Page("stream.cgi", "GET", "id=" + realId_ + "&br=64");
  EXPECT_EQ(third.status, 503) << third.body;
  EXPECT_NE(third.Header("Retry-After"), "");
  Json::Value api =
      ParseJson(Api("stream", "id=" + realId_ + "&maxBitRate=64&f=json").body)["subsonic-response"];
  EXPECT_EQ(api["status"].asString(), "failed");
  EXPECT_EQ(Page("stream.cgi", "GET", "id=" + realId_ + "&br=256").status, 200) << "no encode needs no slot";
  CgiAnswer alices = Get("stream.cgi", "id=" + realId_ + "&br=64", CookieOf("alice"));
  EXPECT_EQ(alices.status, 200) << "another user's encode: " << alices.body;
}

TEST_F(SongAnswers, EncodesLeaveAWorkerOfThePoolFree) {
  if (tunora_web::TranscodeSlotCount() < 2) GTEST_SKIP() << "one CPU: one slot whatever the pool";
  SlotsTaken first(StateFolder() + "/transcode-slot-", 1);
  std::map<std::string, std::string> server = WithInProcessState(Server());
  CgiRequest request;
  request.query = "id=" + realId_ + "&br=64";
  request.cookie = CookieOf("bob");
  std::map<std::string, std::string> pool = server;
  pool[tunora_web::kPoolWorkersVariable] = "2";
  CgiAnswer refused = RunCgi("stream.cgi", request, pool);
  EXPECT_EQ(refused.status, 503) << "a pool of two workers encodes one song at a time: " << refused.body;
  EXPECT_EQ(RunCgi("stream.cgi", request, server).status, 200) << "a slot of another CPU";
}

TEST_F(SongAnswers, AFinishedEncodeIsKeptAndAnsweredAsAFile) {
  CgiAnswer first = Page("stream.cgi", "GET", "id=" + realId_ + "&br=64");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.Header("Accept-Ranges"), "none");
  std::string whole = first.body;
  std::string size = std::to_string(whole.size());

  CgiAnswer again = Page("stream.cgi", "GET", "id=" + realId_ + "&br=64");
  EXPECT_EQ(again.Header("Accept-Ranges"), "bytes");
  EXPECT_EQ(again.Header("Content-Length"), size);
  EXPECT_EQ(again.Header("X-Tunora-Transcoded-Kbps"), "64");
  EXPECT_TRUE(again.body == whole) << "the same encode";
  CgiAnswer part = Page("stream.cgi", "GET", "id=" + realId_ + "&br=64", "bytes=100-199");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.Header("Content-Range"), "bytes 100-199/" + size);
  EXPECT_TRUE(part.body == whole.substr(100, 100));

  // The app's estimate gives way to the real length; a time starts on a
  // frame of the kept encode.
  CgiAnswer estimated = Api("stream", "id=" + realId_ + "&maxBitRate=64&estimateContentLength=true");
  EXPECT_EQ(estimated.Header("Content-Length"), size);
  CgiAnswer late = Api("stream", "id=" + realId_ + "&maxBitRate=64&timeOffset=4");
  ASSERT_EQ(late.status, 200) << late.body;
  std::string offset = late.Header("X-Tunora-Start-Offset");
  ASSERT_NE(offset, "");
  EXPECT_TRUE(late.body == whole.substr(std::stoul(offset)));
  EXPECT_NEAR(Decode(late.body).seconds, kSongSeconds - 4, 0.15);
}

TEST_F(SongAnswers, OnlyAnEncodeOfTheWholeUnchangedSongIsKept) {
  auto fresh = [&](const std::string& query) {
    CgiAnswer answer = Page("stream.cgi", "GET", "id=" + realId_ + "&" + query);
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.Header("Accept-Ranges") == "none";
  };
  EXPECT_TRUE(fresh("br=64&t=3"));
  EXPECT_TRUE(fresh("br=64")) << "an encode from a time is not kept";
  EXPECT_FALSE(fresh("br=64"));

  // The song's file changed: its encode is made anew.
  std::string path = root_ + "/music/shared/real.mp3";
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  struct timespec times[2] = {status.st_atim, status.st_mtim};
  times[1].tv_sec -= 60;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_TRUE(fresh("br=64"));
  EXPECT_FALSE(fresh("br=64"));

  // An encode the phone stopped reading is never kept.
  std::optional<tunora_web::SongFile> song = tunora_web::OpenSongFile("bob", realId_);
  ASSERT_TRUE(song);
  tunora_web::SongAsk ask;
  ask.user = "bob";
  ask.kbps = 96;
  auto shared = std::make_shared<tunora_web::SongFile>(std::move(*song));
  tunora_web::AnswerSong(shared, ask).body([](const char*, size_t) { return false; });
  EXPECT_TRUE(fresh("br=96"));
  EXPECT_FALSE(fresh("br=96"));
}

TEST_F(SongAnswers, WhatIsEncodedAlreadyAnswersRangesWhileTheRestIsMade) {
  std::optional<tunora_web::SongFile> song = tunora_web::OpenSongFile("bob", realId_);
  ASSERT_TRUE(song);
  tunora_web::SongAsk ask;
  ask.user = "bob";
  ask.kbps = 64;
  std::string made;
  CgiAnswer part, beyond;
  // The encode runs here; the requests go to stream.cgi while it is half made.
  tunora_web::AnswerSong(std::make_shared<tunora_web::SongFile>(std::move(*song)), ask)
      .body([&](const char* data, size_t size) {
        made.append(data, size);
        if (made.size() >= 2000 && part.status == 0) {
          part = Page("stream.cgi", "GET", "id=" + realId_ + "&br=64", "bytes=100-1099");
          beyond = Page("stream.cgi", "GET", "id=" + realId_ + "&br=64", "bytes=-100");
        }
        return true;
      });
  EXPECT_EQ(part.status, 206) << part.body;
  EXPECT_EQ(part.Header("Content-Range"), "bytes 100-1099/*");
  EXPECT_EQ(part.Header("Content-Length"), "1000");
  EXPECT_TRUE(part.body == made.substr(100, 1000));
  EXPECT_EQ(beyond.status, 200) << "a range from the end needs the whole length: a new encode";
  EXPECT_EQ(beyond.Header("Accept-Ranges"), "none");
  // Finished meanwhile: kept whole.
  CgiAnswer kept = Page("stream.cgi", "GET", "id=" + realId_ + "&br=64");
  EXPECT_EQ(kept.Header("Content-Length"), std::to_string(made.size()));
  EXPECT_TRUE(kept.body == made);
}

TEST(KeptFiles, TheLeastRecentlyUsedGoFirst) {
  std::string folder = InProcessStateFolder() + "/kept-files-test";
  std::filesystem::remove_all(folder);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Oldest first; a writer's temporary file is no kept file.
  const char* names[] = {"a", "b", "c", ".tunora-tmp-d"};
  for (int i = 0; i < 4; ++i) {
    std::string path = folder + "/" + names[i];
    std::ofstream(path) << std::string(10, 'x');
    struct timespec times[2] = {{1000 + i, 0}, {1000 + i, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  tunora_web::TrimKeptFiles(fd, 100, 25);
  EXPECT_FALSE(std::filesystem::exists(folder + "/a"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/b"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/c"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/.tunora-tmp-d"));
  tunora_web::TrimKeptFiles(fd, 1, 1000);
  EXPECT_FALSE(std::filesystem::exists(folder + "/b"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/c"));
  close(fd);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tunora_test

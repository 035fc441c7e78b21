// browse.cgi, queue.cgi, stream.cgi and getcover.cgi through their binaries.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tunora_iphone.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

// Checks the programs that list, queue and play music and show covers, with alice and bob as users
// who see different libraries. The helpers build the requests: Stream acts as alice, while Queue
// takes the user and hands back status and JSON. Ids that the listing gives out are fed to the
// queue, and the queue's stream and cover addresses are those the later tests request. Answers are
// compared with the fixture's song files, its pictures and the library's own seek function, so
// they must agree byte for byte.
class MediaPrograms : public WebTest {
 protected:
  // Reads in binary, as the result is compared with response bodies. A file that cannot be opened
  // gives an empty string.
  static std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static CgiAnswer Stream(const std::string& query, const std::string& range = "") {
    CgiRequest request;
    request.query = query;
    request.cookie = CookieOf("alice");
    // Without a range the variable is left out altogether, so the program sees a request that has
    // no Range header.
    if (!range.empty()) request.variables["HTTP_RANGE"] = range;
    return Run("stream.cgi", request);
  }
  // The ids are form-encoded because they contain blanks, commas and slashes that must arrive
  // unchanged. The status goes out through the reference, since the refusals have a JSON body to
  // check as well.
  static Json::Value Queue(const std::string& ids, const std::string& user, int& status) {
    CgiAnswer answer = Post("queue.cgi", "ids=" + FormEncode(ids), CookieOf(user));
    status = answer.status;
    return ParseJson(answer.body);
  }
};

// Songs and stations carry an id, groups such as albums or genres only a value. Asking for a
// missing id would yield an empty string, so membership decides which one is read.
std::vector<std::string> Ids(const Json::Value& items) {
  std::vector<std::string> ids;
  for (const Json::Value& item : items)
    ids.push_back(item.isMember("id") ? item["id"].asString() : item["value"].asString());
  return ids;
}

TEST_F(MediaPrograms, BrowseListsEachUsersOwnLibraries) {
  Json::Value alice = ParseJson(Get("browse.cgi", "by=musiclib_music_all", CookieOf("alice")).body);
  EXPECT_EQ(Ids(alice["items"]), (std::vector<std::string>{"PersonalLibrary_1", "2", "1"}));  // by title
  EXPECT_EQ(alice["total"].asInt(), 3);
  Json::Value bob = ParseJson(Get("browse.cgi", "by=musiclib_music_all", CookieOf("bob")).body);
  EXPECT_EQ(Ids(bob["items"]), (std::vector<std::string>{"2", "1"}));

  Json::Value albums = ParseJson(Get("browse.cgi", "by=musiclib_music_album", CookieOf("alice")).body);
  EXPECT_EQ(Ids(albums["items"]), (std::vector<std::string>{"Home\x1f"
                                                            "Alice",
                                                            "Shared Album\x1f"
                                                            "Band"}));
  EXPECT_EQ(albums["items"][1]["count"].asInt(), 2);
  Json::Value album =
      ParseJson(Get("browse.cgi", "by=musiclib_music_album&value=Shared+Album", CookieOf("alice")).body);
  EXPECT_EQ(album["items"].size(), 2u);
  EXPECT_EQ(album["items"][0]["kind"].asString(), "song");

  Json::Value page =
      ParseJson(Get("browse.cgi", "by=musiclib_music_all&offset=1&limit=1", CookieOf("alice")).body);
  EXPECT_EQ(Ids(page["items"]), (std::vector<std::string>{"2"}));
  EXPECT_EQ(page["total"].asInt(), 3);

  Json::Value genres = ParseJson(Get("browse.cgi", "by=inetradio_sc", CookieOf("alice")).body);
  EXPECT_EQ(Ids(genres["items"]), (std::vector<std::string>{"Jazz"}));
  Json::Value jazz = ParseJson(Get("browse.cgi", "by=inetradio_sc&value=Jazz", CookieOf("alice")).body);
  EXPECT_EQ(Ids(jazz["items"]), (std::vector<std::string>{"inetradio_genre_Jazz 0"}));

  for (const char* bad : {"by=unknown", "", "by=musiclib_music_all&limit=0",
                          "by=musiclib_music_all&limit=201", "by=musiclib_music_all&offset=-1",
                          "by=musiclib_music_all&offset=x", "by=musiclib_music_file&value=..%2F..%2Fetc",
                          "by=musiclib_music_album&value=Nothing", "by=inetradio_sc&value=..%2Fx"})
    EXPECT_EQ(Get("browse.cgi", bad, CookieOf("alice")).status, 400) << bad;
}

TEST_F(MediaPrograms, BrowsedStationsAndSongsQueueAsTheyAreListed) {
  Json::Value favorites = ParseJson(Get("browse.cgi", "by=inetradio_favorite", CookieOf("alice")).body);
  ASSERT_EQ(favorites["items"].size(), 2u);
  // The id is taken from the listing, so the test fails if browse gives out ids that the queue
  // does not accept.
  std::string station = favorites["items"][0]["id"].asString();
  int status = 0;
  // Song 1 stands at both ends: the queue must keep duplicates and the order given.
  Json::Value queue =
      Queue("1_VANOSPTR_PersonalLibrary_1_VANOSPTR_" + station + "_VANOSPTR_1", "alice", status);
  ASSERT_EQ(status, 200) << queue.toStyledString();
  Json::Value items = queue["items"];
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(Ids(items), (std::vector<std::string>{"1", "PersonalLibrary_1", station, "1"}));
  EXPECT_EQ(items[0]["title"].asString(), "Tagged Tune");
  EXPECT_EQ(items[0]["cover"].asString(), "/3rdparty/Tunora/webUI/getcover.cgi/ebdart/1.jpg");
  EXPECT_EQ(items[0]["stream"].asString(), "/3rdparty/Tunora/webUI/stream.cgi?id=1");
  EXPECT_TRUE(items[0]["seekable"].asBool());
  EXPECT_EQ(items[0]["size"].asInt64(), static_cast<Json::Int64>(FileBytes(sharedSongPath_).size()));
  EXPECT_EQ(items[1]["title"].asString(), "Home Tune");
  // Song 1 of the personal library and song 1 of the shared one have the same number. The cover
  // path drops the prefix, so the library parameter is what tells them apart.
  EXPECT_EQ(items[1]["cover"].asString(),
            "/3rdparty/Tunora/webUI/getcover.cgi/ebdart/1.jpg?library=personal");
  EXPECT_EQ(items[1]["stream"].asString(), "/3rdparty/Tunora/webUI/stream.cgi?id=PersonalLibrary_1");
  EXPECT_EQ(items[2]["title"].asString(), "Harbour");
  EXPECT_EQ(items[2]["stream"].asString(), "/3rdparty/Tunora/webUI/radio/harbour.mp3")
      << "the local radio plays from this origin, where the session cookie goes";
  EXPECT_FALSE(items[2]["seekable"].asBool());
  EXPECT_EQ(items[2]["cover"].asString(), "/3rdparty/Tunora/images/iphone/thumb_inetradio.png");
  // Clients get addresses only; the folder the fixture lives in must not appear anywhere in an
  // item.
  for (const Json::Value& item : items)
    EXPECT_EQ(item.toStyledString().find(root_), std::string::npos) << "a file-system path went out";

  // The station index counts from 0, so this is the second favourite. Its stream is on another
  // host and is handed out as it is, not as a path on this server.
  Json::Value elsewhere = Queue("inetradio_favorite 1", "alice", status);
  EXPECT_EQ(elsewhere["items"][0]["stream"].asString(), "http://radio.example.org/folk");
}

// The library splits at ", " when the list holds no "_VANOSPTR_"; so does the queue.
TEST_F(MediaPrograms, QueueTakesTheShortSeparatorAsTheLibraryDoes) {
  int status = 0;
  Json::Value queue = Queue("2, PersonalLibrary_1, 1", "alice", status);
  ASSERT_EQ(status, 200) << queue.toStyledString();
  EXPECT_EQ(Ids(queue["items"]), (std::vector<std::string>{"2", "PersonalLibrary_1", "1"}));
  EXPECT_EQ(queue["items"][2]["title"].asString(), "Tagged Tune");
}

// One bad id refuses the whole list: 1 is a good song for alice, but together with 99 the answer
// is 400. Another user's song gets the same status as one that does not exist.
TEST_F(MediaPrograms, QueueRefusesWhatIsNotTheUsers) {
  struct {
    const char* ids;
    const char* user;
  } cases[] = {
      {"PersonalLibrary_1", "bob"},  // alice's personal song
      {"1_VANOSPTR_99", "alice"},    // no such song
      {"inetradio_favorite 5", "alice"},
      {"inetradio_sc 0", "alice"},
      {"../../etc/passwd", "alice"},
      {"1_VANOSPTR_/etc/passwd", "alice"},
      {"1,2", "alice"},              // one id: ", " needs its blank
      {"1, 2_VANOSPTR_1", "alice"},  // with the long separator, ", " is part of an id
      {"0", "alice"},
      {"PLSID_VANOPLSSPTR_../../x_VANOPLSSPTR_0_VANOPLSSPTR_yes_VANOPLSSPTR_0_VANOPLSSPTR_0_VANOPLSSPTR_0",
       "alice"},
      {"", "alice"},
  };
  for (const auto& c : cases) {
    int status = 0;
    Json::Value answer = Queue(c.ids, c.user, status);
    EXPECT_EQ(status, 400) << c.ids << " for " << c.user;
    EXPECT_TRUE(answer["error"].isString()) << c.ids;
  }
  // The list and the cookie are both good, so only the request's origin can be the reason for the
  // 403.
  EXPECT_EQ(Run("queue.cgi", CrossSitePost("ids=1", CookieOf("alice"))).status, 403);
}

TEST_F(MediaPrograms, StreamAnswersRangesOfTheSongsBytes) {
  std::string file = FileBytes(sharedSongPath_);
  CgiAnswer whole = Stream("id=1");
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.Header("Accept-Ranges"), "bytes");
  EXPECT_EQ(whole.Header("Content-Type"), "audio/mpeg");
  EXPECT_EQ(whole.body, file);

  // Both ends of a range are included: 100 to 65635 is 65536 bytes.
  CgiAnswer part = Stream("id=1", "bytes=100-65635");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.Header("Content-Range"), "bytes 100-65635/" + std::to_string(file.size()));
  EXPECT_EQ(part.body, file.substr(100, 65536));
  // A range without a start counts from the end, so this is the last 10 bytes, not the first 11.
  EXPECT_EQ(Stream("id=1", "bytes=-10").body, file.substr(file.size() - 10));
  EXPECT_EQ(Stream("id=1", "bytes=10-").body, file.substr(10));

  // Offsets start at 0, so the file's size is the first position past its end. The 416 answer
  // names the full size after the asterisk, from which a client can correct its request.
  CgiAnswer beyond = Stream("id=1", "bytes=" + std::to_string(file.size()) + "-");
  EXPECT_EQ(beyond.status, 416);
  EXPECT_EQ(beyond.Header("Content-Range"), "bytes */" + std::to_string(file.size()));

  // A personal song, and what is not the user's or not a song.
  EXPECT_EQ(Stream("id=PersonalLibrary_1").status, 200);
  // A well-formed id that the user has no song for gives 404, whether the song is missing or
  // belongs to someone else. Ids of the wrong form, and stations, give 400.
  EXPECT_EQ(Stream("id=99").status, 404);
  EXPECT_EQ(Stream("id=1%00.mp3").status, 400);
  EXPECT_EQ(Get("stream.cgi", "id=PersonalLibrary_1", CookieOf("bob")).status, 404) << "alice's song";
  EXPECT_EQ(Stream("id=inetradio_favorite+0").status, 400);
  EXPECT_EQ(Stream("id=..%2F..%2Fetc%2Fpasswd").status, 400);
  EXPECT_EQ(Stream("").status, 400);
}

TEST_F(MediaPrograms, SeekingByTimeStartsOnTheLibrarysFrameBoundary) {
  std::string file = FileBytes(sharedSongPath_);
  struct {
    const char* t;
    int frames;  // t × 44100 / 1152, rounded down
  } cases[] = {{"0", 0}, {"30", 1148}, {"12.5", 478}};
  for (const auto& c : cases) {
    CgiAnswer answer = Stream(std::string("id=1&t=") + c.t, "bytes=0-3");
    // The expected offset comes from the library itself, so the program must start where the
    // library would for the same frame count.
    int64_t offset = GetSeekOffset(sharedSongPath_.c_str(), c.frames);
    EXPECT_EQ(answer.status, 206) << c.t;
    EXPECT_EQ(answer.Header("X-Tunora-Seek-Frames"), std::to_string(c.frames)) << c.t;
    EXPECT_EQ(answer.Header("X-Tunora-Start-Offset"), std::to_string(offset)) << c.t;
    // The range applies to what is left after the seek: bytes 0-3 are the first four from the
    // start offset, and the total is the file's size less that offset.
    EXPECT_EQ(answer.Header("Content-Range"), "bytes 0-3/" + std::to_string(file.size() - offset)) << c.t;
    // An MPEG audio frame begins with a sync pattern of set bits. These four bytes at the start
    // show that the seek did not land inside a frame.
    EXPECT_EQ(answer.body, std::string("\xFF\xFB\x90\x64")) << c.t << ": not on a frame header";
  }
  // The tag comes first: 30 s is 1148 frames past it.
  CgiAnswer thirty = Stream("id=1&t=30");
  // Frame 0 lies behind the tag, so its offset is added to 1148 frames of 417 bytes, which are
  // 478716 bytes.
  EXPECT_EQ(std::stoll(thirty.Header("X-Tunora-Start-Offset")),
            GetSeekOffset(sharedSongPath_.c_str(), 0) + 1148 * 417);
  // Without a range the answer runs from the seek point to the end of the file.
  EXPECT_EQ(thirty.body, file.substr(std::stoll(thirty.Header("X-Tunora-Start-Offset"))));
  // The time is a plain decimal number: a sign, an exponent, letters, an empty value and a far too
  // large one are all refused.
  for (const char* bad : {"id=1&t=-1", "id=1&t=abc", "id=1&t=1e3", "id=1&t=", "id=1&t=99999999"})
    EXPECT_EQ(Stream(bad).status, 400) << bad;
}

TEST_F(MediaPrograms, CoversComeFromTheSongsTagOrTheDefault) {
  // The path says .jpg, but the type is that of the picture in the tag, and its bytes come
  // unchanged when no size is asked for.
  CgiAnswer shared = Get("getcover.cgi/ebdart/1.jpg", "", CookieOf("alice"));
  EXPECT_EQ(shared.status, 200);
  EXPECT_EQ(shared.Header("Content-Type"), "image/png");
  EXPECT_EQ(shared.body, coverPng_);
  CgiAnswer personal = Get("getcover.cgi/ebdart/1.jpg", "library=personal", CookieOf("alice"));
  EXPECT_EQ(personal.Header("Content-Type"), "image/jpeg");
  EXPECT_EQ(personal.body, personalCoverJpeg_);
  // A song without a picture is no error: it gets the default SVG with status 200, unlike song 99
  // below, which does not exist.
  CgiAnswer none = Get("getcover.cgi/ebdart/2.jpg", "", CookieOf("alice"));
  EXPECT_EQ(none.status, 200);
  EXPECT_EQ(none.Header("Content-Type"), "image/svg+xml");
  EXPECT_EQ(none.body.rfind("<svg", 0), 0u);

  EXPECT_EQ(Get("getcover.cgi/ebdart/1.jpg", "library=personal", CookieOf("bob")).status, 404);
  EXPECT_EQ(Get("getcover.cgi/ebdart/99.jpg", "", CookieOf("alice")).status, 404);
  // A path of the wrong shape is not found. The next group has the right start and ending but no
  // valid id between them, and gets 400; 01 is among them because a leading zero is not allowed.
  for (const char* path : {"getcover.cgi", "getcover.cgi/ebdart/1.png", "getcover.cgi/other/1.jpg"})
    EXPECT_EQ(Get(path, "", CookieOf("alice")).status, 404) << path;
  for (const char* path : {"getcover.cgi/ebdart/../1.jpg", "getcover.cgi/ebdart/x.jpg",
                           "getcover.cgi/ebdart/../../etc/passwd.jpg", "getcover.cgi/ebdart/01.jpg"})
    EXPECT_EQ(Get(path, "", CookieOf("alice")).status, 400) << path;
  EXPECT_EQ(Get("getcover.cgi/ebdart/1.jpg", "library=../x", CookieOf("alice")).status, 400);
}

}  // namespace
}  // namespace tunora_test

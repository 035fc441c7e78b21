// browse.cgi's album lists for the home screen: the newest releases by
// year, the user's most played albums, albums at random; each paged, each
// album opening its songs. Beside the fixture's "Shared Album" (Band) and
// alice's personal "Home", three shared albums of known years.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "in_process_state.h"
#include "tunora_sim/admin.h"

namespace tunora_test {
namespace {

using Strings = std::vector<std::string>;

uint32_t ThisYear() {
  time_t now = time(nullptr);
  tm parts{};
  gmtime_r(&now, &parts);
  return static_cast<uint32_t>(parts.tm_year + 1900);
}

Strings Labels(const Json::Value& answer) {
  Strings labels;
  for (const Json::Value& item : answer["items"]) labels.push_back(item["label"].asString());
  return labels;
}

class HomeAlbumLists : public InProcessStateTest {
 protected:
  static void SetUpTestSuite() {
    InProcessStateTest::SetUpTestSuite();
    if (root_.empty()) return;
    struct Song {
      const char* file;
      const char* artist;
      const char* album;
      uint32_t year, track;
    } songs[] = {
        {"now.mp3", "Ann", "Now", ThisYear(), 1},
        {"last-2.mp3", "Bo", "Last", ThisYear() - 1, 2},
        {"last-1.mp3", "Bo", "Last", ThisYear() - 1, 1},
        {"old.mp3", "Cy", "Old", 1999, 1},
    };
    for (const Song& s : songs) {
      tunora_sim::SongSpec spec;
      spec.path = root_ + "/music/shared/years/" + s.file;
      std::filesystem::create_directories(std::filesystem::path(spec.path).parent_path());
      std::ofstream(spec.path) << "not played here";
      spec.title = s.file;
      spec.artist = s.artist;
      spec.album = s.album;
      spec.year = s.year;
      spec.track = s.track;
      ids_[s.file] = std::to_string(tunora_sim::AddSong(spec));
    }
  }
  void SetUp() override {
    InProcessStateTest::SetUp();
    for (const char* suffix : {"", "-wal", "-shm"})
      unlink((StateFolder() + "/listening.db" + suffix).c_str());
  }
  static Json::Value Browse(const std::string& query, const std::string& user = "alice") {
    CgiAnswer answer = Get("browse.cgi", query, CookieOf(user));
    EXPECT_EQ(answer.status, 200) << query << ": " << answer.body << answer.errors;
    return ParseJson(answer.body);
  }
  static void Play(const std::string& user, const std::string& file) {
    CgiAnswer answer = Post("listening.cgi", "id=" + ids_[file] + "&scrobble=played", CookieOf(user));
    EXPECT_EQ(answer.status, 200) << answer.body;
  }
  // Every page of a list in pages of `limit`, joined.
  static Json::Value Joined(const std::string& by, int limit, uint32_t total) {
    Json::Value joined(Json::arrayValue);
    for (uint32_t offset = 0; offset < total + limit; offset += limit) {
      Json::Value page =
          Browse("by=" + by + "&offset=" + std::to_string(offset) + "&limit=" + std::to_string(limit));
      EXPECT_EQ(page["total"].asUInt(), total) << by;
      for (const Json::Value& item : page["items"]) joined.append(item);
    }
    return joined;
  }
  static inline std::map<std::string, std::string> ids_;
};

TEST_F(HomeAlbumLists, NewestReleasesGoFromThisYearDownAndPage) {
  Json::Value whole = Browse("by=musiclib_albums_year");
  // The fixture's albums have no year: they come after every dated one.
  Strings labels = Labels(whole);
  ASSERT_EQ(labels.size(), 5u);
  EXPECT_EQ(Strings(labels.begin(), labels.begin() + 3), (Strings{"Now", "Last", "Old"}));
  EXPECT_EQ(std::set<std::string>(labels.begin() + 3, labels.end()),
            (std::set<std::string>{"Home", "Shared Album"}));
  EXPECT_EQ(whole["items"][1]["artist"].asString(), "Bo");
  EXPECT_EQ(whole["items"][1]["value"].asString(), std::string("Last\x1f") + "Bo");
  EXPECT_EQ(whole["items"][1]["count"].asInt(), 2);
  EXPECT_TRUE(whole["items"][1]["cover"].isString());
  for (int limit : {1, 2}) EXPECT_EQ(Joined("musiclib_albums_year", limit, 5), whole["items"]) << limit;
  EXPECT_EQ(Browse("by=musiclib_albums_year", "bob")["total"].asUInt(), 4u) << "alice's Home is hers";
}

TEST_F(HomeAlbumLists, MostPlayedAreTheUsersOwnByPlaysAndPage) {
  EXPECT_EQ(Browse("by=musiclib_albums_frequent")["total"].asUInt(), 0u);
  Play("alice", "old.mp3");
  Play("alice", "last-1.mp3");
  Play("alice", "last-2.mp3");
  Play("bob", "now.mp3");
  Json::Value alice = Browse("by=musiclib_albums_frequent");
  EXPECT_EQ(Labels(alice), (Strings{"Last", "Old"}));
  EXPECT_EQ(alice["items"][0]["value"].asString(), std::string("Last\x1f") + "Bo");
  EXPECT_EQ(Joined("musiclib_albums_frequent", 1, 2), alice["items"]);
  EXPECT_EQ(Labels(Browse("by=musiclib_albums_frequent", "bob")), (Strings{"Now"}));
}

TEST_F(HomeAlbumLists, RandomAlbumsAreEachAlbumOnce) {
  Json::Value all = Browse("by=musiclib_albums_random&limit=50");
  Strings labels = Labels(all);
  EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()),
            (std::set<std::string>{"Home", "Last", "Now", "Old", "Shared Album"}));
  EXPECT_EQ(labels.size(), 5u);
  Json::Value two = Browse("by=musiclib_albums_random&limit=2");
  EXPECT_EQ(two["items"].size(), 2u);
  // A draw is fresh each time: its total is what it drew, so the page offers no more.
  EXPECT_EQ(two["total"].asUInt(), 2u);
}

TEST_F(HomeAlbumLists, AnAlbumOfAListOpensItsSongsAndUnknownListsAreRefused) {
  for (const char* by : {"musiclib_albums_year", "musiclib_albums_frequent", "musiclib_albums_random"}) {
    Json::Value songs = Browse(std::string("by=") + by + "&value=Last%1FBo");
    ASSERT_EQ(songs["items"].size(), 2u) << by;
    EXPECT_EQ(songs["items"][0]["id"].asString(), ids_["last-1.mp3"]) << by;
    EXPECT_EQ(songs["items"][1]["id"].asString(), ids_["last-2.mp3"]) << by;
  }
  for (const char* bad : {"by=musiclib_albums_newest", "by=musiclib_albums_year&value=Nothing%1FNobody"})
    EXPECT_EQ(Get("browse.cgi", bad, CookieOf("alice")).status, 400) << bad;
}

}  // namespace
}  // namespace tunora_test

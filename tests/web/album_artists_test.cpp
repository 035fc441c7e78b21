// A scanned library with a compilation and an album of two discs, as the
// page (browse.cgi) and the API (rest.cgi) show it: albums by album artist,
// each disc's songs in order and numbered, artists the albums' artists,
// and the same albums with the same songs on both sides, two albums of one
// name by two album artists among them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "album_songs.h"
#include "tunora_sim/admin.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

using Strings = std::vector<std::string>;

class AlbumArtists : public WebTest {
 protected:
  static void SetUpTestSuite() {
    WebTest::SetUpTestSuite();
    if (root_.empty()) return;
    std::string music = root_ + "/music/shared/scanned";
    std::vector<tunora_sim::SongSpec> specs = ScannedAlbumSongs(
        music, {
                   {"Hits/1.mp3", "Sun", "Ann", "Summer Hits", "", true, 0, 0, 1},
                   {"Hits/2.mp3", "Rain", "Bo", "Summer Hits", "", true, 0, 0, 2},
                   {"Big/2-1.mp3", "Third", "Cy", "Big Box", "Cy", false, 2, 2, 1},
                   {"Big/1-2.mp3", "Second", "Cy feat. Ann", "Big Box", "Cy", false, 1, 2, 2},
                   {"Big/1-1.mp3", "First", "Cy", "Big Box", "Cy", false, 1, 2, 1},
                   {"Dee/1.mp3", "Old", "Dee", "Greatest Hits", "", false, 0, 0, 1},
                   {"Dee/2.mp3", "New", "Dee", "Greatest Hits", "", false, 0, 0, 2},
                   {"Eve/1.mp3", "Hers", "Eve", "Greatest Hits", "Eve", false, 0, 0, 1},
               });
    for (const tunora_sim::SongSpec& song : specs) {
      std::filesystem::create_directories(std::filesystem::path(song.path).parent_path());
      std::ofstream(song.path) << "not played here";
    }
    tunora_sim::UpsertScannedSongs(specs);
  }

  void SetUp() override {
    WebTest::SetUp();
    setenv("REMOTE_ADDR", "10.29.0.1", 1);
  }

  static Json::Value Browse(const std::string& query) {
    CgiAnswer answer = Get("browse.cgi", query, CookieOf("bob"));
    EXPECT_EQ(answer.status, 200) << query << ": " << answer.body;
    return ParseJson(answer.body);
  }

  // One API call as bob with an app password of his.
  static Json::Value Rest(const std::string& endpoint, const std::string& query = "") {
    static std::string password;
    if (password.empty()) {
      CgiAnswer made = Post("app_passwords.cgi", "name=albums", CookieOf("bob"));
      EXPECT_EQ(made.status, 200) << made.body;
      password = ParseJson(made.body)["password"].asString();
    }
    CgiRequest request;
    request.pathInfo = "/" + endpoint;
    request.query =
        "u=bob&p=" + FormEncode(password) + "&v=1.16.1&c=test&f=json" + (query.empty() ? "" : "&") + query;
    CgiAnswer answer = Run("rest.cgi", request);
    EXPECT_EQ(answer.status, 200) << answer.body;
    Json::Value body = ParseJson(answer.body)["subsonic-response"];
    EXPECT_EQ(body["status"].asString(), "ok") << endpoint << ": " << answer.body;
    return body;
  }
};

// Each item's members joined ("a/b"), "" where one has none.
Strings Joined(const Json::Value& items, std::initializer_list<const char*> members) {
  Strings lines;
  for (const Json::Value& item : items) {
    std::string line;
    for (const char* member : members) line += (line.empty() ? "" : "/") + item[member].asString();
    lines.push_back(line);
  }
  return lines;
}

std::string OneLine(const Strings& lines) {
  std::string line;
  for (const std::string& part : lines) line += (line.empty() ? "" : ",") + part;
  return line;
}

Json::Value AlbumNamed(const Json::Value& albums, const std::string& name) {
  for (const Json::Value& album : albums)
    if (album["name"].asString() == name) return album;
  ADD_FAILURE() << "no album " << name;
  return Json::Value();
}

TEST_F(AlbumArtists, TheApiListsAlbumsByAlbumArtistWithDiscNumbers) {
  Json::Value albums = Rest("getAlbumList2", "type=alphabeticalByName&size=500")["albumList2"]["album"];
  Json::Value hits = AlbumNamed(albums, "Summer Hits");
  EXPECT_EQ(hits["artist"].asString(), "Various Artists");
  EXPECT_EQ(hits["songCount"].asInt(), 2);
  Json::Value big = AlbumNamed(albums, "Big Box");
  EXPECT_EQ(big["artist"].asString(), "Cy");
  EXPECT_EQ(big["songCount"].asInt(), 3);

  Json::Value album = Rest("getAlbum", "id=" + FormEncode(big["id"].asString()))["album"];
  EXPECT_EQ(Joined(album["song"], {"discNumber", "track", "title", "artist"}),
            (Strings{"1/1/First/Cy", "1/2/Second/Cy feat. Ann", "2/1/Third/Cy"}));
  for (const Json::Value& song : album["song"]) {
    EXPECT_EQ(song["albumId"], big["id"]);
    EXPECT_EQ(song["displayAlbumArtist"].asString(), "Cy");
  }
  // A guest on a track has no artist entry of its own.
  EXPECT_FALSE(album["song"][1].isMember("artistId"));
  EXPECT_EQ(album["song"][0]["artistId"], big["artistId"]);

  Strings artists;
  Json::Value indexes = Rest("getArtists")["artists"]["index"];
  for (const Json::Value& index : indexes)
    for (const Json::Value& artist : index["artist"]) artists.push_back(artist["name"].asString());
  EXPECT_NE(std::find(artists.begin(), artists.end(), "Various Artists"), artists.end());
  EXPECT_NE(std::find(artists.begin(), artists.end(), "Cy"), artists.end());
  EXPECT_EQ(std::find(artists.begin(), artists.end(), "Cy feat. Ann"), artists.end());
}

TEST_F(AlbumArtists, ThePageShowsTheSameAlbumsAndSongs) {
  Json::Value page = Browse("by=musiclib_music_album&value=" + FormEncode("Big Box"));
  EXPECT_EQ(Joined(page["items"], {"disc", "discs", "title", "artist"}),
            (Strings{"1/2/First/Cy", "1/2/Second/Cy feat. Ann", "2/2/Third/Cy"}));
  Json::Value albums = Rest("getAlbumList2", "type=alphabeticalByName&size=500")["albumList2"]["album"];
  Json::Value album =
      Rest("getAlbum", "id=" + FormEncode(AlbumNamed(albums, "Big Box")["id"].asString()))["album"];
  ASSERT_EQ(page["items"].size(), album["song"].size());
  // The page's media ids are the API's song ids.
  EXPECT_EQ(Joined(page["items"], {"id"}), Joined(album["song"], {"id"}));

  // The page's albums are the API's, each with the same songs: two of one
  // name by two artists stay two, a compilation stays one.
  Strings apiAlbums;
  for (const Json::Value& listed : albums) {
    Json::Value songs = Rest("getAlbum", "id=" + FormEncode(listed["id"].asString()))["album"]["song"];
    apiAlbums.push_back(listed["name"].asString() + "/" + listed["artist"].asString() + ": " +
                        OneLine(Joined(songs, {"id"})));
  }
  std::sort(apiAlbums.begin(), apiAlbums.end());
  for (const char* by : {"musiclib_music_album", "musiclib_music_latestalbum"}) {
    Strings pageAlbums;
    Json::Value groups = Browse(std::string("by=") + by + "&limit=200")["items"];
    for (const Json::Value& group : groups) {
      Json::Value songs = Browse(std::string("by=") + by + "&value=" + FormEncode(group["value"].asString()));
      EXPECT_EQ(songs["total"].asUInt(), group["count"].asUInt()) << group["label"].asString();
      pageAlbums.push_back(group["label"].asString() + "/" + group["artist"].asString() + ": " +
                           OneLine(Joined(songs["items"], {"id"})));
    }
    std::sort(pageAlbums.begin(), pageAlbums.end());
    EXPECT_EQ(pageAlbums, apiAlbums) << by;
  }
  // A link of an older page names the album alone: a unique name still finds
  // its album, a shared one the songs of every album of that name.
  EXPECT_EQ(Joined(Browse("by=musiclib_music_album&value=" + FormEncode("Summer Hits"))["items"], {"title"}),
            (Strings{"Sun", "Rain"}));
  Strings named =
      Joined(Browse("by=musiclib_music_album&value=" + FormEncode("Greatest Hits"))["items"], {"title"});
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (Strings{"Hers", "New", "Old"}));

  Strings artists = Joined(Browse("by=musiclib_music_aa&limit=200")["items"], {"label", "count"});
  EXPECT_NE(std::find(artists.begin(), artists.end(), "Various Artists/2"), artists.end());
  EXPECT_NE(std::find(artists.begin(), artists.end(), "Cy/3"), artists.end());
  EXPECT_EQ(Joined(Browse("by=musiclib_music_aa&value=" + FormEncode("Various Artists"))["items"],
                   {"title", "artist"}),
            (Strings{"Sun/Ann", "Rain/Bo"}));
}

}  // namespace
}  // namespace tunora_test

// search.cgi and the paged browse lists on a library with accented names,
// folders and songs of different ages, beside the shared fixture's songs.
#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>
#include <fstream>

#include "tunora_sim/admin.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

using Strings = std::vector<std::string>;

// One member of every item ("" where an item has none).
Strings Texts(const Json::Value& items, const char* member) {
  // A const Json::Value yields null for a missing member, and asString turns null into an empty
  // text, so the result has one entry per item and lines up with the expected lists.
  std::vector<std::string> texts;
  for (const Json::Value& item : items) texts.push_back(item[member].asString());
  return texts;
}

// The library is filled once for the whole suite and no test here adds to it, which lets the
// expectations name fixed ids. Shared and personal songs are numbered separately: personal song 2
// appears as PersonalLibrary_2, while a plain 2 is the shared one.
class CatalogPrograms : public WebTest {
 protected:
  // Shared songs 3 to 6 (1 and 2 are the fixture's), each file a day older
  // than the one before, and alice's personal song 2 in a folder of hers.
  static void SetUpTestSuite() {
    WebTest::SetUpTestSuite();
    // Without a root the paths below would begin at /music/shared of the real file system.
    if (root_.empty()) return;
    std::string shared = root_ + "/music/shared";
    std::filesystem::create_directories(shared + "/Jazz");
    struct Song {
      const char* owner;
      const char* file;
      const char* title;
      const char* artist;
      const char* album;
      const char* composer;
      uint32_t track;
    } songs[] = {
        {"", "Jazz/cafe.mp3", "Café del Mar", "Beyoncé", "Été Indien", "Antonín Dvořák", 2},
        {"", "Jazz/night.mp3", "NIGHT BUS", "Beyoncé", "Été Indien", "", 1},
        {"", "blue.mp3", "Blue Tram", "", "", "", 0},
        {"", "quote.mp3", "Say \"When\"", "The AND Group", "Odds", "", 0},
        {"alice", "mine/secret.mp3", "Secret Café", "Alice", "Diary", "", 0},
    };
    time_t now = time(nullptr);
    int age = 0;
    for (const Song& s : songs) {
      // An empty owner marks a shared song. The other branch dereferences what FindUser returns,
      // so the owner must already have been registered by the base class's setup.
      std::string base = *s.owner ? tunora_sim::FindUser(s.owner)->spec.personalLibraryFolder : shared;
      std::string path = base + "/" + s.file;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      // The temporary stream is closed at the end of this statement, before utime runs; a later
      // flush would set the modification time to now again.
      std::ofstream(path) << "not played here";
      // Braced initializers are evaluated from left to right, so both times use the raised `age`:
      // cafe.mp3 is one day old (86400 seconds), night.mp3 two, and secret.mp3, the fifth, five.
      utimbuf times{now - 86400 * ++age, now - 86400 * age};
      utime(path.c_str(), &times);
      tunora_sim::SongSpec spec;
      spec.owner = s.owner;
      spec.path = path;
      spec.title = s.title;
      spec.artist = s.artist;
      spec.album = s.album;
      spec.composer = s.composer;
      spec.track = s.track;
      tunora_sim::AddSong(spec);
    }
  }

  // `query` is handed on as it stands, so callers encode it themselves. A wrong status is recorded
  // but the body is parsed all the same, because an ASSERT cannot be used in a function that
  // returns a value.
  static Json::Value Search(const std::string& query, const std::string& user = "alice") {
    CgiAnswer answer = Get("search.cgi", query, CookieOf(user));
    EXPECT_EQ(answer.status, 200) << query << ": " << answer.body;
    return ParseJson(answer.body);
  }
  static Json::Value Browse(const std::string& query, const std::string& user = "alice") {
    CgiAnswer answer = Get("browse.cgi", query, CookieOf(user));
    EXPECT_EQ(answer.status, 200) << query << ": " << answer.body;
    return ParseJson(answer.body);
  }
};

// An album or artist is listed when its own name matches, not because one of its songs does: `bus`
// finds song 4 but not its album Été Indien, and `dvorak` finds song 3 through the composer
// without listing its artist.
TEST_F(CatalogPrograms, SearchIgnoresCaseAndAccentsInEveryText) {
  struct {
    const char* query;
    const char* user;
    Strings songs, albums, artists;
  } cases[] = {
      {"q=tune", "alice", {"PersonalLibrary_1", "2", "1"}, {}, {}},
      {"q=tune", "bob", {"2", "1"}, {}, {}},
      {"q=CAFE", "alice", {"3", "PersonalLibrary_2"}, {}, {}},
      {"q=caf%C3%A9", "bob", {"3"}, {}, {}},  // "café": no other user's personal song
      {"q=%C3%A9t%C3%A9", "alice", {"3", "4"}, {"Été Indien"}, {}},
      {"q=beyonce", "alice", {"3", "4"}, {}, {"Beyoncé"}},
      {"q=dvorak", "alice", {"3"}, {}, {}},  // the composer
      {"q=agge", "alice", {"1"}, {}, {}},    // inside a word
      {"q=bus", "alice", {"4"}, {}, {}},
      {"q=home", "alice", {"PersonalLibrary_1"}, {"Home"}, {}},
      {"q=home", "bob", {}, {}, {}},
      {"q=dv", "alice", {"3"}, {}, {}},  // shorter than the index's three letters
      {"q=z", "alice", {}, {}, {}},
      {"q=d",
       "bob",
       {"3", "4", "2", "6", "1"},
       {"Odds", "Shared Album", "Été Indien"},
       {"Band", "The AND Group"}},
      // Full-text syntax is text like any other.
      {"q=say+%22when%22", "alice", {"6"}, {}, {}},
      {"q=tune+OR+bus", "alice", {}, {}, {}},
      {"q=AND", "alice", {"2", "6", "1"}, {}, {"Band", "The AND Group"}},
      {"q=%22%22*", "alice", {}, {}, {}},  // nothing to look for
  };
  // Whole vectors are compared, so the order of the results counts as well as their content.
  for (const auto& c : cases) {
    Json::Value answer = Search(c.query, c.user);
    EXPECT_EQ(Texts(answer["songs"], "id"), c.songs) << c.query << " for " << c.user;
    EXPECT_EQ(Texts(answer["albums"], "value"), c.albums) << c.query << " for " << c.user;
    EXPECT_EQ(Texts(answer["artists"], "value"), c.artists) << c.query << " for " << c.user;
  }
}

TEST_F(CatalogPrograms, SearchGivesAtMostTheLimitOfEachList) {
  // For bob `d` matches five songs, three albums and two artists, as the test above shows, so the
  // limit of 2 cuts the first two lists and just fits the third.
  Json::Value answer = Search("q=d&limit=2", "bob");
  Strings songs = Texts(answer["songs"], "id");
  ASSERT_EQ(songs.size(), 2u);
  for (const std::string& id : songs) EXPECT_NE(id, "5") << "Blue Tram holds no d";
  EXPECT_LT(answer["songs"][0]["title"].asString(), answer["songs"][1]["title"].asString()) << "by title";
  EXPECT_EQ(answer["albums"].size(), 2u);
  EXPECT_EQ(answer["artists"].size(), 2u);
}

TEST_F(CatalogPrograms, SearchResultsCarryWhatThePagePlaysAndOpens) {
  Json::Value answer = Search("q=caf");
  ASSERT_EQ(answer["songs"].size(), 2u);
  const Json::Value& shared = answer["songs"][0];
  EXPECT_EQ(shared["kind"].asString(), "song");
  EXPECT_EQ(shared["title"].asString(), "Café del Mar");
  EXPECT_EQ(shared["artist"].asString(), "Beyoncé");
  EXPECT_EQ(shared["album"].asString(), "Été Indien");
  EXPECT_EQ(shared["cover"].asString(), "getcover.cgi/ebdart/3.jpg");
  // The personal cover needs the library in its address, since the bare number 2 would mean the
  // shared song of that id.
  EXPECT_EQ(answer["songs"][1]["cover"].asString(), "getcover.cgi/ebdart/2.jpg?library=personal");

  Json::Value album = Search("q=indien")["albums"][0];
  EXPECT_EQ(album["kind"].asString(), "group");
  EXPECT_EQ(album["by"].asString(), "musiclib_music_album");
  EXPECT_EQ(album["count"].asInt(), 2);
  EXPECT_EQ(album["cover"].asString(), "getcover.cgi/ebdart/3.jpg");
  Json::Value artist = Search("q=alice")["artists"][0];
  EXPECT_EQ(artist["by"].asString(), "musiclib_music_aa");
  EXPECT_EQ(artist["cover"].asString(), "getcover.cgi/ebdart/1.jpg?library=personal");
  // What a group's value opens is the browse list of the same songs.
  Json::Value opened = Browse("by=musiclib_music_album&value=" + std::string("%C3%89t%C3%A9+Indien"));
  // The search lists these two by title, as 3 and 4, while the opened album puts track 1, song 4,
  // first.
  EXPECT_EQ(Texts(opened["items"], "id"), (Strings{"4", "3"}));  // by track
}

TEST_F(CatalogPrograms, SearchRefusesBadRequests) {
  struct {
    const char* query;
    int status;
  } cases[] = {
      {"", 400},
      {"q=", 400},
      {"q=tune&limit=0", 400},
      {"q=tune&limit=101", 400},
      {"q=tune&limit=x", 400},
      {"q=tune&limit=-1", 400},
      {"q=tu%00ne", 400},
      {"q=%FF%FE%C3", 400},
  };
  for (const auto& c : cases) {
    CgiAnswer answer = Get("search.cgi", c.query, CookieOf("alice"));
    EXPECT_EQ(answer.status, c.status) << c.query;
    EXPECT_TRUE(ParseJson(answer.body)["error"].isString()) << c.query;
  }
  // The pair pins the longest accepted text at 200: one letter more is refused. The letter is a
  // single byte, so this does not tell characters from bytes.
  EXPECT_EQ(Get("search.cgi", "q=" + std::string(201, 'a'), CookieOf("alice")).status, 400);
  EXPECT_EQ(Get("search.cgi", "q=" + std::string(200, 'a'), CookieOf("alice")).status, 200);
  // The query itself is a valid one, so the missing cookie, the method and the extra path are what
  // cause these refusals.
  EXPECT_EQ(Get("search.cgi", "q=tune", "").status, 401);
  EXPECT_EQ(Post("search.cgi", "q=tune", CookieOf("alice")).status, 405);
  EXPECT_EQ(Get("search.cgi/x", "q=tune", CookieOf("alice")).status, 404);
}

TEST_F(CatalogPrograms, PagesOfAListAddUpToTheWholeList) {
  for (const char* by : {"musiclib_music_all", "musiclib_music_album", "musiclib_music_aa",
                         "musiclib_music_file", "musiclib_music_latestalbum"}) {
    Json::Value whole = Browse(std::string("by=") + by);
    // More than two items are needed so that pages of one and of two really split the list.
    ASSERT_GT(whole["total"].asUInt(), 2u) << by;
    ASSERT_EQ(whole["items"].size(), whole["total"].asUInt()) << by;
    for (int limit : {1, 2, 3}) {
      Json::Value joined(Json::arrayValue);
      // Running to total + limit asks for at least one page past the end: with 5 items and a limit
      // of 2 the offsets are 0, 2, 4 and 6. That last page has to be empty, yet still report the
      // total of 5.
      for (int offset = 0; offset < whole["total"].asInt() + limit; offset += limit) {
        Json::Value page = Browse(std::string("by=") + by + "&offset=" + std::to_string(offset) +
                                  "&limit=" + std::to_string(limit));
        EXPECT_EQ(page["total"], whole["total"]) << by;
        for (const Json::Value& item : page["items"]) joined.append(item);
      }
      EXPECT_EQ(joined, whole["items"]) << by << " in pages of " << limit;
    }
  }
}

// An album group's value: its name, a unit separator, its album artist.
std::string Album(const char* name, const char* artist) { return std::string(name) + '\x1f' + artist; }

TEST_F(CatalogPrograms, GroupsCarryCountsLabelsAndCovers) {
  struct {
    const char* query;
    Strings labels, values, covers;
  } cases[] = {
      {"by=musiclib_music_album",
       {"Unknown album", "Diary", "Home", "Odds", "Shared Album", "Été Indien"},
       {Album("", ""), Album("Diary", "Alice"), Album("Home", "Alice"), Album("Odds", "The AND Group"),
        Album("Shared Album", "Band"), Album("Été Indien", "Beyoncé")},
       {"getcover.cgi/ebdart/5.jpg", "getcover.cgi/ebdart/2.jpg?library=personal",
        "getcover.cgi/ebdart/1.jpg?library=personal", "getcover.cgi/ebdart/6.jpg",
        "getcover.cgi/ebdart/1.jpg", "getcover.cgi/ebdart/3.jpg"}},
      // Newest first: the fixture's files are from today, the others a day older each.
      {"by=musiclib_music_latestalbum",
       {"Home", "Shared Album", "Été Indien", "Unknown album", "Odds", "Diary"},
       {Album("Home", "Alice"), Album("Shared Album", "Band"), Album("Été Indien", "Beyoncé"), Album("", ""),
        Album("Odds", "The AND Group"), Album("Diary", "Alice")},
       {"getcover.cgi/ebdart/1.jpg?library=personal", "getcover.cgi/ebdart/1.jpg",
        "getcover.cgi/ebdart/3.jpg", "getcover.cgi/ebdart/5.jpg", "getcover.cgi/ebdart/6.jpg",
        "getcover.cgi/ebdart/2.jpg?library=personal"}},
      {"by=musiclib_music_file",
       {"My music", "My music/mine", "Music", "Jazz"},
       {"personal/", "personal/mine", "shared/", "shared/Jazz"},
       {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    Json::Value items = Browse(c.query)["items"];
    EXPECT_EQ(Texts(items, "label"), c.labels) << c.query;
    EXPECT_EQ(Texts(items, "value"), c.values) << c.query;
    EXPECT_EQ(Texts(items, "cover"), c.covers) << c.query;
  }
  Json::Value artists = Browse("by=musiclib_music_aa")["items"];
  EXPECT_EQ(Texts(artists, "label"),
            (Strings{"Unknown artist", "Alice", "Band", "Beyoncé", "The AND Group"}));
  EXPECT_EQ(artists[3]["count"].asInt(), 2);
  EXPECT_EQ(Browse("by=musiclib_music_aa", "bob")["total"].asInt(), 4) << "alice's own artist is hers";
}

TEST_F(CatalogPrograms, GroupValuesOpenTheirSongsOnly) {
  struct {
    const char* query;
    const char* user;
    Strings ids;
  } cases[] = {
      {"by=musiclib_music_file&value=shared%2FJazz", "alice", {"4", "3"}},
      {"by=musiclib_music_file&value=personal%2Fmine", "alice", {"PersonalLibrary_2"}},
      {"by=musiclib_music_file&value=personal%2F", "alice", {"PersonalLibrary_1"}},
      {"by=musiclib_music_album&value=", "alice", {"5"}},
      {"by=musiclib_music_aa&value=Alice", "alice", {"PersonalLibrary_2", "PersonalLibrary_1"}},
      {"by=musiclib_music_ca&value=Antonín+Dvořák", "bob", {"3"}},
      {"by=musiclib_music_latestalbum&value=Odds", "bob", {"6"}},
  };
  // A folder opens the songs directly in it: `personal/` gives personal song 1 but not the one in
  // `mine`. An empty album value opens the songs without an album, here 5.
  for (const auto& c : cases) {
    Json::Value answer = Browse(c.query, c.user);
    EXPECT_EQ(Texts(answer["items"], "id"), c.ids) << c.query << " for " << c.user;
    EXPECT_EQ(answer["total"].asUInt(), c.ids.size()) << c.query;
  }
  // For bob a value that exists only in alice's library is refused with 400 and not answered with
  // an empty list. Folder values need the `shared/` prefix and the exact case.
  for (const char* bad : {"by=musiclib_music_file&value=personal%2Fmine", "by=musiclib_music_file&value=Jazz",
                          "by=musiclib_music_file&value=shared%2Fjazz", "by=musiclib_music_aa&value=Alice",
                          "by=musiclib_music_genre&value=Rock", "by=musiclib_unknown"})
    EXPECT_EQ(Get("browse.cgi", bad, CookieOf("bob")).status, 400) << bad;
}

TEST_F(CatalogPrograms, RandomSongsAreDifferentSongsOfTheUsersLibraries) {
  Json::Value answer = Browse("by=musiclib_random&limit=200", "bob");
  EXPECT_EQ(answer["total"].asInt(), 6);
  std::vector<std::string> ids = Texts(answer["items"], "id");
  // The order is random, so the ids are sorted before comparing. Getting six distinct ids with a
  // limit of 200 shows that no song is repeated to fill the list.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (Strings{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(Browse("by=musiclib_random&limit=3")["items"].size(), 3u);
}

}  // namespace
}  // namespace tunora_test

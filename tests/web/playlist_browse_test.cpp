// browse.cgi?by=playlists through its binary: whose playlists are listed,
// and which entries of a playlist file play.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tunora_sim/admin.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

namespace fs = std::filesystem;

// Lays out playlist files for alice, bob and the shared folder, then asks browse.cgi what each
// user sees of them. The setup writes everything before the first request, and the tests only
// read, so they share the files and can run in any order. A listing gives each playlist a value
// made of its place, the owner for personal ones, and the name without suffix. Sending such a
// value back opens the playlist, and its entries are matched against the songs that the asking
// user may play.
class PlaylistBrowse : public WebTest {
 protected:
  static void SetUpTestSuite() {
    WebTest::SetUpTestSuite();
    if (root_.empty()) return;
    std::string shared = root_ + "/music/shared/playlists";
    fs::create_directories(shared);
    // Entries as a user may write them over the file share.
    Write(shared + "/Hostile.m3u",
          "#EXTM3U\n" + sharedSongPath_ + "\n/etc/passwd\n/tmp/tunora_iphone.user\n#EXTINF:52,Home\n" +
              AliceFolder("library") + "/home.mp3\n" + root_ + "/music/shared/missing.mp3\n../two.mp3\n");
    // What the listing leaves out: a link, a hidden file, another suffix, a folder.
    fs::create_symlink(shared + "/Hostile.m3u", shared + "/Link.m3u");
    // Empty playlists are valid here, as bob's and road trip are listed below, so it is the
    // leading dot that keeps this one out.
    Write(shared + "/.hidden.m3u", "");
    Write(shared + "/notes.txt", "");
    // The name has the right suffix, so only the check for a regular file can leave it out.
    fs::create_directories(shared + "/Folder.m3u");
    // The folders must exist before Write, because a file stream does not create them.
    for (const char* kind : {"library", "preference"})
      fs::create_directories(AliceFolder(kind) + "/playlists");
    Write(AliceFolder("library") + "/playlists/Mine.m3u", "#EXTM3U\n" + sharedSongPath_ + "\n");
    Write(AliceFolder("preference") + "/playlists/road trip.m3u", "");
    std::string bob = tunora_sim::FindUser("bob")->spec.preferenceFolder + "/playlists";
    fs::create_directories(bob);
    Write(bob + "/Bobs.m3u", "");
  }
  // Any kind other than library gives the preference folder.
  static std::string AliceFolder(const std::string& kind) {
    tunora_sim::UserSpec alice = tunora_sim::FindUser("alice")->spec;
    return kind == "library" ? alice.personalLibraryFolder : alice.preferenceFolder;
  }
  // The temporary stream closes at the end of the statement, so the text is on disk when the call
  // returns. A failed open is not reported.
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  // The query is appended to by=playlists, so it is empty or begins with an ampersand.
  static CgiAnswer Browse(const std::string& query, const std::string& user) {
    return Get("browse.cgi", "by=playlists" + query, CookieOf(user));
  }
};

TEST_F(PlaylistBrowse, ListsOwnPersonalPlaylistsThenTheSharedOnes) {
  struct Case {
    std::string user;
    std::vector<std::string> values;
  };
  // The expected order is personal library, preference folder, then shared. Neither user's
  // personal playlists appear in the other's list.
  for (const Case& c : {Case{"alice", {"library/alice/Mine", "preference/alice/road trip", "shared/Hostile"}},
                        Case{"bob", {"preference/bob/Bobs", "shared/Hostile"}}}) {
    CgiAnswer answer = Browse("", c.user);
    ASSERT_EQ(answer.status, 200) << answer.body;
    Json::Value body = ParseJson(answer.body);
    std::vector<std::string> values;
    for (const Json::Value& item : body["items"]) values.push_back(item["value"].asString());
    EXPECT_EQ(values, c.values) << c.user;
    EXPECT_EQ(body["total"].asUInt(), c.values.size());
  }
  Json::Value items = ParseJson(Browse("", "alice").body)["items"];
  EXPECT_EQ(items[0]["kind"].asString(), "group");
  EXPECT_EQ(items[0]["label"].asString(), "Mine");
  EXPECT_EQ(items[0]["count"].asInt(), 1);
  EXPECT_FALSE(items[0]["shared"].asBool());
  EXPECT_EQ(items[2]["label"].asString(), "Hostile");
  // All six entries count, including those that will not play; the comment lines of the playlist
  // do not.
  EXPECT_EQ(items[2]["count"].asInt(), 6);
  EXPECT_TRUE(items[2]["shared"].asBool());
}

// Only songs of the asking user's own libraries play: never a file the
// entry names outside them, never another user's personal song.
TEST_F(PlaylistBrowse, EntriesOutsideTheUsersLibrariesAreNotAvailable) {
  struct Case {
    std::string user;
    std::vector<std::string> ids;  // "" for an entry that is not available
  };
  // Entries keep their places, with gaps for what does not play. The fourth is alice's own song,
  // so it is empty for bob. The last is written as ../two.mp3 and resolves from the playlist's
  // folder to shared song 2.
  for (const Case& c : {Case{"alice", {"1", "", "", "PersonalLibrary_1", "", "2"}},
                        Case{"bob", {"1", "", "", "", "", "2"}}}) {
    CgiAnswer answer = Browse("&value=shared%2FHostile", c.user);
    ASSERT_EQ(answer.status, 200) << answer.body;
    // An entry that does not play must not reveal the path it names.
    EXPECT_EQ(answer.body.find("passwd"), std::string::npos);
    EXPECT_EQ(answer.body.find("tunora_iphone"), std::string::npos);
    EXPECT_EQ(answer.body.find("missing"), std::string::npos);
    Json::Value items = ParseJson(answer.body)["items"];
    ASSERT_EQ(items.size(), c.ids.size()) << c.user;
    for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
      const Json::Value& item = items[i];
      EXPECT_EQ(item["index"].asUInt(), i);
      EXPECT_EQ(item["kind"].asString(), "song");
      bool available = !c.ids[i].empty();
      EXPECT_EQ(item["available"].asBool(), available) << c.user << " entry " << i;
      if (available) {
        EXPECT_EQ(item["id"].asString(), c.ids[i]);
        EXPECT_FALSE(item["title"].asString().empty());
        EXPECT_EQ(item["cover"].asString().rfind("getcover.cgi/ebdart/", 0), 0u) << item["cover"].asString();
      } else {
        // Member names come back sorted, so this compares the whole set: an unavailable entry has
        // no id, cover or other field.
        EXPECT_EQ(item.getMemberNames(), (std::vector<std::string>{"available", "index", "kind", "title"}));
        EXPECT_EQ(item["title"].asString(), "Not available");
      }
    }
  }
  Json::Value home = ParseJson(Browse("&value=shared%2FHostile", "alice").body)["items"][3];
  EXPECT_EQ(home["cover"].asString(), "getcover.cgi/ebdart/1.jpg?library=personal");

  // Offset 4 leaves two of the six entries, although the limit allows five. The index still counts
  // from the start of the playlist, not of the page.
  Json::Value page = ParseJson(Browse("&value=shared%2FHostile&offset=4&limit=5", "bob").body);
  EXPECT_EQ(page["total"].asInt(), 6);
  ASSERT_EQ(page["items"].size(), 2u);
  EXPECT_EQ(page["items"][0]["index"].asInt(), 4);
}

TEST_F(PlaylistBrowse, ValuesThatNameNoPlaylistOfTheUser) {
  struct Case {
    std::string value, user;
    int status;
  };
  // 403 is for a value that names another user's folder, and the three playlists concerned do
  // exist. Values that name no playlist within the user's reach give 400.
  for (const Case& c : {
           Case{"shared%2FNope", "alice", 400},
           Case{"shared%2FLink", "alice", 400},  // a link, not a playlist file
           Case{"shared%2FFolder", "alice", 400},
           Case{"shared%2F.hidden", "alice", 400},
           Case{"shared%2F..%2F..%2Fone", "alice", 400},
           Case{"Hostile", "alice", 400},
           Case{"library%2Fbob%2FBobs", "bob", 400},  // bob has no personal library
           Case{"library%2Falice%2FMine", "bob", 403},
           Case{"preference%2Falice%2Froad%20trip", "bob", 403},
           Case{"preference%2Fbob%2FBobs", "alice", 403},
       }) {
    // The values in the table are already percent-encoded, so they are joined to the query as they
    // stand.
    CgiAnswer answer = Browse("&value=" + c.value, c.user);
    EXPECT_EQ(answer.status, c.status) << c.value << " by " << c.user << ": " << answer.body;
    EXPECT_FALSE(ParseJson(answer.body)["error"].asString().empty());
  }
}

}  // namespace
}  // namespace tunora_test

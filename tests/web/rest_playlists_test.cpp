// rest.cgi's playlist calls through its binary: the ids an app keeps, and
// who may change what of a shared playlist.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tunora_sim/admin.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

class RestPlaylists : public WebTest {
 protected:
  // The call's "subsonic-response", in JSON.
  static Json::Value Call(const std::string& user, const std::string& endpoint, const std::string& query) {
    CgiAnswer answer = Rest(user, endpoint, "f=json" + (query.empty() ? "" : "&" + query));
    EXPECT_EQ(answer.status, 200) << answer.body << answer.errors;
    return ParseJson(answer.body)["subsonic-response"];
  }
  static int ErrorOf(const Json::Value& answer) {
    return answer["status"] == "ok" ? -1 : answer["error"]["code"].asInt();
  }
  // The id of user's playlist called name in getPlaylists, or "".
  static std::string Listed(const std::string& user, const std::string& name) {
    Json::Value answer = Call(user, "getPlaylists", "");
    for (const Json::Value& playlist : answer["playlists"]["playlist"])
      if (playlist["name"] == name) return playlist["id"].asString();
    return "";
  }
  static std::vector<std::string> EntryIds(const std::string& user, const std::string& id) {
    std::vector<std::string> ids;
    Json::Value answer = Call(user, "getPlaylist", "id=" + id);
    for (const Json::Value& entry : answer["playlist"]["entry"]) ids.push_back(entry["id"].asString());
    return ids;
  }
  static std::string Create(const std::string& user, const std::string& name, const std::string& songs) {
    Json::Value made = Call(user, "createPlaylist", "name=" + FormEncode(name) + songs);
    EXPECT_EQ(ErrorOf(made), -1) << made.toStyledString();
    return made["playlist"]["id"].asString();
  }
  static std::string SharedFolder() { return root_ + "/music/shared/playlists"; }
};

TEST_F(RestPlaylists, AnIdOutlivesRenamesOnEitherFrontAndIsNeverGivenAgain) {
  std::string id = Create("alice", "Road", "&songId=1&songId=2");
  EXPECT_EQ(Listed("alice", "Road"), id);
  ASSERT_EQ(ErrorOf(Call("alice", "updatePlaylist", "playlistId=" + id + "&name=Road+trip")), -1);
  EXPECT_EQ(Listed("alice", "Road trip"), id);
  EXPECT_EQ(Call("alice", "getPlaylist", "id=" + id)["playlist"]["name"], "Road trip");
  EXPECT_EQ(EntryIds("alice", id), (std::vector<std::string>{"1", "2"}));
  // Renamed on the page: the app's id follows.
  CgiAnswer renamed =
      Post("playlist.cgi", "playlist=library/alice/Road+trip&rename=Long+road", CookieOf("alice"));
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  EXPECT_EQ(Call("alice", "getPlaylist", "id=" + id)["playlist"]["name"], "Long road");
  // Another playlist of the old name is another playlist.
  std::string other = Create("alice", "Road", "");
  EXPECT_NE(other, id);

  ASSERT_EQ(ErrorOf(Call("alice", "deletePlaylist", "id=" + id)), -1);
  EXPECT_EQ(ErrorOf(Call("alice", "getPlaylist", "id=" + id)), 70);
  // Made again under the same name, it is a new playlist to the apps.
  std::string again = Create("alice", "Long road", "");
  EXPECT_NE(again, id);
  EXPECT_NE(again, other);
  EXPECT_EQ(ErrorOf(Call("alice", "getPlaylist", "id=" + id)), 70);
  // Numbers name nothing of another user's.
  EXPECT_EQ(ErrorOf(Call("bob", "getPlaylist", "id=" + again)), 70);
  EXPECT_EQ(ErrorOf(Call("bob", "deletePlaylist", "id=" + again)), 70);
  EXPECT_EQ(ErrorOf(Call("alice", "getPlaylist", "id=pl-999999")), 70);
  // The m3u files are as the page writes them: no number in them.
  for (const auto& entry : std::filesystem::directory_iterator(
           tunora_sim::FindUser("alice")->spec.personalLibraryFolder + "/playlists")) {
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("pl-"), std::string::npos) << entry.path();
  }
}

// A shared playlist made by alice: bob adds, only alice or an administrator
// takes out, replaces, renames or deletes.
TEST_F(RestPlaylists, OthersOnlyAddToASharedPlaylist) {
  CgiAnswer made = Post("playlist.cgi", "name=Office&shared=1", CookieOf("alice"));
  ASSERT_EQ(made.status, 200) << made.body;
  std::string id = Listed("bob", "Office");
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(ErrorOf(Call("alice", "updatePlaylist", "playlistId=" + id + "&songIdToAdd=1&songIdToAdd=2")),
            -1);
  struct Step {
    std::string user, endpoint, query;
    int error;
    std::vector<std::string> after;
  } steps[] = {
      {"bob", "createPlaylist", "playlistId=" + id + "&songId=2", 50, {"1", "2"}},
      {"bob", "createPlaylist", "playlistId=" + id, 50, {"1", "2"}},
      {"bob", "updatePlaylist", "playlistId=" + id + "&songIndexToRemove=0", 50, {"1", "2"}},
      {"bob", "updatePlaylist", "playlistId=" + id + "&songIdToAdd=1&songIndexToRemove=0", 50, {"1", "2"}},
      {"bob", "updatePlaylist", "playlistId=" + id + "&songIdToAdd=2&name=Bobs", 50, {"1", "2"}},
      {"bob", "deletePlaylist", "id=" + id, 50, {"1", "2"}},
      {"bob", "updatePlaylist", "playlistId=" + id + "&songIdToAdd=1", -1, {"1", "2", "1"}},
      {"alice", "updatePlaylist", "playlistId=" + id + "&songIndexToRemove=0", -1, {"2", "1"}},
      {"admin", "updatePlaylist", "playlistId=" + id + "&songIndexToRemove=1", -1, {"2"}},
      {"admin", "createPlaylist", "playlistId=" + id + "&songId=1", -1, {"1"}},
      {"alice", "createPlaylist", "playlistId=" + id + "&songId=2", -1, {"2"}},
  };
  for (const Step& step : steps) {
    Json::Value answer = Call(step.user, step.endpoint, step.query);
    EXPECT_EQ(ErrorOf(answer), step.error)
        << step.user << " " << step.endpoint << " " << step.query << answer.toStyledString();
    EXPECT_EQ(EntryIds("alice", id), step.after) << step.user << " " << step.endpoint << " " << step.query;
  }
  EXPECT_EQ(Call("bob", "getPlaylist", "id=" + id)["playlist"]["name"], "Office");
  ASSERT_EQ(ErrorOf(Call("alice", "deletePlaylist", "id=" + id)), -1);
}

}  // namespace
}  // namespace tunora_test

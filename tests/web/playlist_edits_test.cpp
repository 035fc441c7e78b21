// playlist.cgi's changes of an existing playlist through its binary: add,
// remove, move, rename and delete, who may make them, and what a refused or
// concurrent change leaves in the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tunora_sim/admin.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

const char kSep[] = "_VANOSPTR_";

class PlaylistEdits : public WebTest {
 protected:
  static CgiAnswer Edit(const std::string& playlist, const std::string& change,
                        const std::string& user = "alice") {
    return Post("playlist.cgi", "playlist=" + FormEncode(playlist) + "&" + change, CookieOf(user));
  }
  // A new playlist's value.
  static std::string Create(const std::string& name, bool shared, const std::string& user = "alice") {
    CgiAnswer answer =
        Post("playlist.cgi", "name=" + FormEncode(name) + "&shared=" + (shared ? "1" : "0"), CookieOf(user));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return ParseJson(answer.body)["playlist"].asString();
  }
  static std::string PersonalFolder() {
    return tunora_sim::FindUser("alice")->spec.personalLibraryFolder + "/playlists";
  }
  static std::string SharedFolder() { return root_ + "/music/shared/playlists"; }
  static std::string SongTwo() { return root_ + "/music/shared/two.mp3"; }
  static std::string HomeSong() {
    return tunora_sim::FindUser("alice")->spec.personalLibraryFolder + "/home.mp3";
  }

  static std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The entry lines of an M3U file, in order.
  static std::vector<std::string> Entries(const std::string& path) {
    std::vector<std::string> entries;
    std::istringstream lines(Text(path));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] != '#') entries.push_back(line);
    return entries;
  }
  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
};

TEST_F(PlaylistEdits, AddMoveRemoveRenameDelete) {
  std::string value = Create("Edits", false);
  EXPECT_EQ(value, "library/alice/Edits");
  std::string file = PersonalFolder() + "/Edits.m3u";
  // What a killed edit leaves behind goes at the next edit.
  std::string leftover = PersonalFolder() + "/.tunora-tmp-0000000000000000";
  WriteText(leftover, "#EXTM3U\n");

  CgiAnswer added =
      Edit(value, "add=" + FormEncode(std::string("1") + kSep + "2" + kSep + "PersonalLibrary_1"));
  ASSERT_EQ(added.status, 200) << added.body;
  Json::Value body = ParseJson(added.body);
  EXPECT_EQ(body["playlist"].asString(), value);
  EXPECT_EQ(body["name"].asString(), "Edits");
  EXPECT_FALSE(body["shared"].asBool());
  EXPECT_EQ(body["count"].asInt(), 3);
  EXPECT_EQ(Entries(file), (std::vector<std::string>{sharedSongPath_, SongTwo(), HomeSong()}));
  EXPECT_FALSE(std::filesystem::exists(leftover));

  ASSERT_EQ(Edit(value, "move=2&to=0").status, 200);
  EXPECT_EQ(Entries(file), (std::vector<std::string>{HomeSong(), sharedSongPath_, SongTwo()}));
  ASSERT_EQ(Edit(value, "move=0&to=2").status, 200);
  EXPECT_EQ(Entries(file), (std::vector<std::string>{sharedSongPath_, SongTwo(), HomeSong()}));
  CgiAnswer removed = Edit(value, "remove=1");
  ASSERT_EQ(removed.status, 200) << removed.body;
  EXPECT_EQ(ParseJson(removed.body)["count"].asInt(), 2);
  EXPECT_EQ(Entries(file), (std::vector<std::string>{sharedSongPath_, HomeSong()}));

  CgiAnswer renamed = Edit(value, "rename=" + FormEncode("Edited mix"));
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  EXPECT_EQ(ParseJson(renamed.body)["playlist"].asString(), "library/alice/Edited mix");
  EXPECT_EQ(ParseJson(renamed.body)["count"].asInt(), 2);
  EXPECT_FALSE(std::filesystem::exists(file));
  std::string renamedFile = PersonalFolder() + "/Edited mix.m3u";
  EXPECT_EQ(Entries(renamedFile), (std::vector<std::string>{sharedSongPath_, HomeSong()}));
  EXPECT_EQ(Edit(value, "remove=0").status, 400) << "the old name is gone";

  CgiAnswer deleted = Edit("library/alice/Edited mix", "delete=1");
  ASSERT_EQ(deleted.status, 200) << deleted.body;
  EXPECT_TRUE(ParseJson(deleted.body)["deleted"].asBool());
  EXPECT_FALSE(std::filesystem::exists(renamedFile));
}

// Every refusal leaves the file as it was.
TEST_F(PlaylistEdits, BadChangesAreRefusedAndChangeNothing) {
  std::string value = Create("Guarded", false);
  ASSERT_EQ(Edit(value, "add=" + FormEncode(std::string("1") + kSep + "2")).status, 200);
  Create("Taken", false);
  std::string file = PersonalFolder() + "/Guarded.m3u";
  std::string before = Text(file);

  struct Case {
    std::string playlist, change, user;
    int status;
  };
  const Case cases[] = {
      {value, "", "alice", 400},                                             // no change named
      {value, "remove=0&move=1&to=0", "alice", 400},                         // two at once
      {value, "add=", "alice", 400},                                         // nothing to add
      {value, "add=" + FormEncode("inetradio_favorite 0"), "alice", 400},    // a station is no song
      {value, "add=99", "alice", 400},                                       // not in the music
      {value, "add=1" + FormEncode(std::string(kSep) + "x"), "alice", 400},  // one bad id spoils the list
      {value, "add=..%2F..%2Fetc%2Fpasswd", "alice", 400},
      {value, "remove=2", "alice", 400},  // past the end
      {value, "remove=-1", "alice", 400},
      {value, "remove=one", "alice", 400},
      {value, "move=0", "alice", 400},  // no destination
      {value, "move=0&to=2", "alice", 400},
      {value, "rename=", "alice", 400},
      {value, "rename=a%2Fb", "alice", 400},
      {value, "rename=.hidden", "alice", 400},
      {value, "rename=a%0Ab", "alice", 400},
      {value, "rename=Taken", "alice", 400},  // another playlist's name
      {value, "delete=yes", "alice", 400},
      {"library/alice/No such", "remove=0", "alice", 400},
      {"library/alice/..%2F..%2Fx", "remove=0", "alice", 400},
      {"shared", "remove=0", "alice", 400},
      {"elsewhere/alice/Guarded", "remove=0", "alice", 400},
      {"", "remove=0", "alice", 400},
      {value, "remove=0", "bob", 403},  // another user's personal playlist
      {value, "delete=1", "bob", 403},
      {"preference/alice/Guarded", "delete=1", "bob", 403},
  };
  for (const Case& c : cases) {
    CgiAnswer answer =
        Post("playlist.cgi", "playlist=" + c.playlist + (c.change.empty() ? "" : "&" + c.change),
             CookieOf(c.user));
    EXPECT_EQ(answer.status, c.status)
        << c.playlist << " " << c.change << " by " << c.user << ": " << answer.body;
    EXPECT_FALSE(ParseJson(answer.body)["error"].asString().empty()) << c.change;
  }
  EXPECT_EQ(Text(file), before);
  EXPECT_TRUE(std::filesystem::exists(PersonalFolder() + "/Taken.m3u"));
  EXPECT_EQ(
      Run("playlist.cgi", CrossSitePost("playlist=" + FormEncode(value) + "&delete=1", CookieOf("alice")))
          .status,
      403);
  EXPECT_TRUE(std::filesystem::exists(file));
}

// Shared playlists are everyone's to fill; the music database learns of
// every new file as it does of a created one.
TEST_F(PlaylistEdits, SharedPlaylistsTakeEveryonesChangesAndAreRegistered) {
  std::string value = Create("Party", true, "bob");
  EXPECT_EQ(value, "shared/Party");
  CgiAnswer added = Edit(value, "add=PersonalLibrary_1" + FormEncode(std::string(kSep) + "2"), "alice");
  ASSERT_EQ(added.status, 200) << added.body;
  EXPECT_TRUE(ParseJson(added.body)["shared"].asBool());
  ASSERT_EQ(Edit(value, "rename=Party+night", "bob").status, 200);
  std::string file = SharedFolder() + "/Party night.m3u";
  EXPECT_EQ(Entries(file), (std::vector<std::string>{HomeSong(), SongTwo()}));

  std::vector<tunora_sim::Registration> registrations = tunora_sim::ListRegistrations();
  ASSERT_FALSE(registrations.empty());
  const tunora_sim::Registration& last = registrations.back();
  EXPECT_EQ(last.store, "shared");
  EXPECT_EQ(last.path, file);
  EXPECT_EQ(last.title, "Party night");
  EXPECT_EQ(last.type, "playlists");
  EXPECT_EQ(last.fileSize, static_cast<int64_t>(std::filesystem::file_size(file)));

  // A personal playlist of the preference folder is kept in no database.
  std::string bobs = Create("Bobs own", false, "bob");
  EXPECT_EQ(bobs, "preference/bob/Bobs own");
  size_t registered = tunora_sim::ListRegistrations().size();
  CgiAnswer own = Edit(bobs, "add=1", "bob");
  ASSERT_EQ(own.status, 200) << own.body;
  EXPECT_EQ(ParseJson(own.body)["count"].asInt(), 1);
  EXPECT_EQ(tunora_sim::ListRegistrations().size(), registered);

  ASSERT_EQ(Edit(Create("Own", false), "add=2").status, 200);
  const tunora_sim::Registration personal = tunora_sim::ListRegistrations().back();
  EXPECT_EQ(personal.store, "personal");
  EXPECT_EQ(personal.kind, 3);
  EXPECT_EQ(personal.uid, tunora_sim::FindUser("alice")->uid);
  EXPECT_EQ(personal.path, PersonalFolder() + "/Own.m3u");
}

// Everyone adds to a shared playlist, but only its creator or an
// administrator takes songs out, moves them, renames or deletes it. One with no creator on record (put
// there over the file share, or made before creators were kept) is an
// administrator's to rename or delete alone.
TEST_F(PlaylistEdits, SharedPlaylistsAreRenamedAndDeletedByTheirCreatorOrAnAdministrator) {
  std::string bobs = Create("Bobs picks", true, "bob");
  std::filesystem::create_directories(SharedFolder());
  WriteText(SharedFolder() + "/Unclaimed.m3u", "#EXTM3U\n" + sharedSongPath_ + "\n");
  struct Step {
    std::string playlist, change, user;
    int status;
  };
  const Step steps[] = {
      {bobs, "add=1", "alice", 200},
      {bobs, "add=2", "alice", 200},
      {bobs, "remove=0", "alice", 403},
      {bobs, "move=1&to=0", "alice", 403},
      {bobs, "rename=Alices+now", "alice", 403},
      {bobs, "delete=1", "alice", 403},
      {bobs, "move=1&to=0", "bob", 200},
      {bobs, "remove=0", "admin", 200},
      {bobs, "rename=Bobs+best", "bob", 200},
      {"shared/Bobs best", "rename=Alices+now", "alice", 403},  // the creator goes with the name
      {"shared/Bobs best", "rename=Bobs+last", "admin", 200},
      {"shared/Bobs last", "delete=1", "bob", 200},
      {"shared/Unclaimed", "add=2", "alice", 200},
      {"shared/Unclaimed", "remove=0", "alice", 403},
      {"shared/Unclaimed", "rename=Mine", "alice", 403},
      {"shared/Unclaimed", "delete=1", "bob", 403},
      {"shared/Unclaimed", "rename=Claimed", "admin", 200},
      {"shared/Claimed", "delete=1", "alice", 403},
      {"shared/Claimed", "delete=1", "admin", 200},
  };
  for (const Step& step : steps) {
    CgiAnswer answer = Edit(step.playlist, step.change, step.user);
    EXPECT_EQ(answer.status, step.status)
        << step.playlist << " " << step.change << " by " << step.user << ": " << answer.body;
  }
  EXPECT_FALSE(std::filesystem::exists(SharedFolder() + "/Bobs last.m3u"));
  EXPECT_FALSE(std::filesystem::exists(SharedFolder() + "/Claimed.m3u"));

  // The page is told what it may offer: the list and the playlist agree.
  Post("playlist.cgi", "name=Alices+own&shared=1", CookieOf("alice"));
  struct Offer {
    std::string user;
    bool editable;
  };
  for (const Offer& offer : {Offer{"alice", true}, Offer{"bob", false}, Offer{"admin", true}}) {
    Json::Value one =
        ParseJson(Get("browse.cgi", "by=playlists&value=shared%2FAlices+own", CookieOf(offer.user)).body);
    EXPECT_EQ(one["editable"], offer.editable) << offer.user;
    bool listed = false;
    Json::Value list = ParseJson(Get("browse.cgi", "by=playlists", CookieOf(offer.user)).body);
    for (const Json::Value& group : list["items"]) {
      if (group["value"] != "shared/Alices own") continue;
      listed = true;
      EXPECT_EQ(group["editable"], offer.editable) << offer.user;
    }
    EXPECT_TRUE(listed) << offer.user;
  }
  EXPECT_TRUE(ParseJson(Get("browse.cgi", "by=playlists&value=" + FormEncode(Create("Own", false, "bob")),
                            CookieOf("bob"))
                            .body)["editable"]
                  .asBool());

  // A name that comes free again belongs to whoever makes it next.
  std::string again = Create("Bobs picks", true, "alice");
  EXPECT_EQ(again, "shared/Bobs picks");
  EXPECT_EQ(Edit(again, "rename=Alices+picks", "bob").status, 403);
  EXPECT_EQ(Edit(again, "rename=Alices+picks", "alice").status, 200);
}

// A playlist edited over the file share may hold what the music library
// cannot give back whole: no rewrite then, or those entries would be lost.
TEST_F(PlaylistEdits, AFileTheLibraryCannotReadBackWholeIsLeftAlone) {
  std::filesystem::create_directories(SharedFolder());
  std::string file = SharedFolder() + "/Long.m3u";
  std::string text = "#EXTM3U\n" + sharedSongPath_ + "\n/" + std::string(5000, 'x') + ".mp3\n";
  WriteText(file, text);
  CgiAnswer answer = Edit("shared/Long", "add=2");
  EXPECT_EQ(answer.status, 503) << answer.body;
  EXPECT_EQ(Text(file), text);

  // Its own text comes through a rewrite as entries the library reads:
  // relative ones become absolute, comments and titles stay with their entry.
  WriteText(file, "\xEF\xBB\xBF#EXTM3U\n\n#EXTINF:52,Tagged\n../one.mp3\n  \n");
  ASSERT_EQ(Edit("shared/Long", "add=2").status, 200);
  EXPECT_EQ(Entries(file), (std::vector<std::string>{sharedSongPath_, SongTwo()}));
}

// Two dozen edits at once, each adding its own song: all eight are in the
// file afterwards, and no reader meanwhile saw a half-written one.
TEST_F(PlaylistEdits, ConcurrentEditsLoseNothing) {
  std::string value = Create("Crowd", true);
  std::string file = SharedFolder() + "/Crowd.m3u";
  std::string cookie = CookieOf("alice");
  std::vector<pid_t> children;
  for (int i = 0; i < 24; ++i) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CgiAnswer answer =
          Post("playlist.cgi", "playlist=" + FormEncode(value) + "&add=" + (i % 2 ? "1" : "2"), cookie);
      _exit(answer.status == 200 ? 0 : 1);
    }
    children.push_back(child);
  }
  size_t reads = 0, torn = 0, failed = 0;
  while (!children.empty()) {
    for (size_t i = 0; i < children.size();) {
      int status = 0;
      if (waitpid(children[i], &status, WNOHANG) == children[i]) {
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
        children.erase(children.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    std::string text = Text(file);
    ++reads;
    if (text.rfind("#EXTM3U\n", 0) != 0 || text.back() != '\n') ++torn;
  }
  EXPECT_EQ(failed, 0u);
  EXPECT_EQ(torn, 0u) << "of " << reads << " reads";
  EXPECT_EQ(Entries(file).size(), 24u);
}

}  // namespace
}  // namespace tunora_test

// listening.cgi and the listening store (web/cgi/listening/), on the web
// test appliance: shared songs 1 and 2, alice's personal song 1.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "in_process_state.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/listening/listening_store.h"

namespace tunora_test {
namespace {

using tunora_web::ItemKind;
using tunora_web::ListeningStore;

class ListeningPrograms : public InProcessStateTest {
 protected:
  void SetUp() override {
    InProcessStateTest::SetUp();
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((StoreFile() + suffix).c_str());
  }
  static std::string StoreFile() { return StateFolder() + "/listening.db"; }

  static Json::Value Change(const std::string& user, const std::string& body, int status = 200) {
    CgiAnswer answer = Post("listening.cgi", body, CookieOf(user));
    EXPECT_EQ(answer.status, status) << body << ": " << answer.body << answer.errors;
    return ParseJson(answer.body);
  }
  static Json::Value ListOf(const std::string& user, const std::string& query) {
    CgiAnswer answer = Get("listening.cgi", query, CookieOf(user));
    EXPECT_EQ(answer.status, 200) << query << ": " << answer.body;
    return ParseJson(answer.body);
  }
  static std::vector<std::string> IdsOf(const Json::Value& list) {
    std::vector<std::string> ids;
    for (const Json::Value& item : list["items"]) ids.push_back(item["id"].asString());
    return ids;
  }
};

TEST_F(ListeningPrograms, StarsRatingsAndPlaysAreKeptPerUser) {
  Json::Value state = Change("alice", "id=2&star=1");
  EXPECT_EQ(state["id"].asString(), "2");
  EXPECT_TRUE(state["starred"].asBool());
  EXPECT_EQ(state["rating"].asInt(), 0);
  EXPECT_EQ(Change("alice", "id=2&rating=4")["rating"].asInt(), 4);
  Change("alice", "id=2&scrobble=played");
  EXPECT_EQ(Change("alice", "id=2&scrobble=played")["plays"].asInt(), 2);
  Change("alice", "id=2&scrobble=now");

  CgiAnswer got = Get("listening.cgi", "id=2", CookieOf("alice"));
  ASSERT_EQ(got.status, 200);
  Json::Value mine = ParseJson(got.body);
  EXPECT_TRUE(mine["starred"].asBool());
  EXPECT_EQ(mine["rating"].asInt(), 4);
  EXPECT_EQ(mine["plays"].asInt(), 2);
  // Nothing of it is bob's.
  Json::Value bobs = ParseJson(Get("listening.cgi", "id=2", CookieOf("bob")).body);
  EXPECT_FALSE(bobs["starred"].asBool());
  EXPECT_EQ(bobs["rating"].asInt(), 0);
  EXPECT_EQ(bobs["plays"].asInt(), 0);
  for (const char* list : {"favourites", "recent", "most"})
    EXPECT_EQ(ListOf("bob", std::string("list=") + list)["total"].asInt(), 0) << list;
  ListeningStore store = ListeningStore::Open();
  ASSERT_EQ(store.NowPlayingOf("alice", time(nullptr)).size(), 1u);
  EXPECT_EQ(store.NowPlayingOf("alice", time(nullptr))[0].song, "2");
  EXPECT_TRUE(store.NowPlayingOf("bob", time(nullptr)).empty());

  // Undone again: unstarred, rating 0 removes it; the plays stay.
  Change("alice", "id=2&star=0");
  state = Change("alice", "id=2&rating=0");
  EXPECT_FALSE(state["starred"].asBool());
  EXPECT_EQ(state["rating"].asInt(), 0);
  EXPECT_EQ(state["plays"].asInt(), 2);
}

TEST_F(ListeningPrograms, ListsAreSongItemsInTheirOrderAndPageWithoutGapsOrRepeats) {
  // Stars a second apart would slow the test: the store is told the times.
  {
    ListeningStore store = ListeningStore::Open();
    store.Star("alice", ItemKind::kSong, "1", 100);
    store.Star("alice", ItemKind::kSong, "PersonalLibrary_1", 300);
    store.Star("alice", ItemKind::kSong, "2", 200);
    for (int64_t at : {10, 20, 30}) store.CountPlay("alice", "1", "Shared Album", "Band", at);
    for (int64_t at : {45, 50}) store.CountPlay("alice", "2", "Shared Album", "Band", at);
    store.CountPlay("alice", "PersonalLibrary_1", "Home", "Alice", 40);
    store.CountPlay("alice", "PersonalLibrary_1", "Home", "Alice", 5);  // sent late, from offline
  }
  Json::Value favourites = ListOf("alice", "list=favourites");
  EXPECT_EQ(IdsOf(favourites), (std::vector<std::string>{"PersonalLibrary_1", "2", "1"}));
  EXPECT_EQ(favourites["total"].asInt(), 3);
  const Json::Value& first = favourites["items"][0];
  EXPECT_EQ(first["kind"].asString(), "song");
  EXPECT_EQ(first["title"].asString(), "Home Tune");
  EXPECT_EQ(first["cover"].asString(), "getcover.cgi/ebdart/1.jpg?library=personal");
  EXPECT_TRUE(first["starred"].asBool());
  EXPECT_EQ(first["plays"].asInt(), 2);
  EXPECT_EQ(IdsOf(ListOf("alice", "list=recent")), (std::vector<std::string>{"2", "PersonalLibrary_1", "1"}));
  Json::Value most = ListOf("alice", "list=most");
  EXPECT_EQ(IdsOf(most), (std::vector<std::string>{"1", "2", "PersonalLibrary_1"}))
      << "3 plays, then 2 plays last at 50 before 2 plays last at 40";
  EXPECT_EQ(most["items"][0]["plays"].asInt(), 3);

  std::vector<std::string> paged;
  for (int offset = 0; offset < 3; offset += 2) {
    Json::Value page = ListOf("alice", "list=most&limit=2&offset=" + std::to_string(offset));
    EXPECT_EQ(page["offset"].asInt(), offset);
    EXPECT_EQ(page["limit"].asInt(), 2);
    EXPECT_EQ(page["total"].asInt(), 3);
    for (const std::string& id : IdsOf(page)) paged.push_back(id);
  }
  EXPECT_EQ(paged, IdsOf(most));

  ListeningStore store = ListeningStore::Open();
  tunora_web::AlbumPlaysPage albums = store.FrequentAlbums("alice", 0, 10);
  ASSERT_EQ(albums.total, 2);
  EXPECT_EQ(albums.items[0].album, "Shared Album");
  EXPECT_EQ(albums.items[0].plays, 5);
  EXPECT_EQ(albums.items[0].lastPlayed, 50);
  EXPECT_EQ(store.RecentAlbums("alice", 1, 10).items.at(0).album, "Home");
}

// An album (the page's value: its name, U+001F, its album artist) or an
// artist starred on the page is the API's mark too, and the other way.
TEST_F(ListeningPrograms, AlbumAndArtistMarksAreTheApisToo) {
  struct Case {
    const char* kind;
    const char* value;
    const char* escaped;
    const char* apiIdName;
    const char* apiName;
  } cases[] = {
      {"album",
       "Shared Album\x1f"
       "Band",
       "Shared%20Album%1FBand", "albumId", "Shared Album"},
      {"artist", "Band", "Band", "artistId", "Band"},
  };
  for (const Case& c : cases) {
    const std::string named = std::string(c.kind) + "=" + c.escaped;
    Json::Value state = Change("alice", named + "&star=1");
    EXPECT_EQ(state["kind"].asString(), c.kind);
    EXPECT_EQ(state["value"].asString(), c.value);
    EXPECT_TRUE(state["starred"].asBool()) << c.kind;
    EXPECT_FALSE(ListOf("bob", named)["starred"].asBool()) << c.kind << " of another user";

    Json::Value listed = ListOf("alice", std::string("list=favourites&kind=") + c.kind);
    EXPECT_EQ(listed["total"].asInt(), 1) << c.kind;
    ASSERT_EQ(listed["items"].size(), 1u) << c.kind;
    EXPECT_EQ(listed["items"][0]["kind"].asString(), "group");
    EXPECT_EQ(listed["items"][0]["value"].asString(), c.value);
    EXPECT_EQ(listed["items"][0]["count"].asInt(), 2) << "the songs it opens";
    EXPECT_EQ(IdsOf(ListOf("alice", "list=favourites")), std::vector<std::string>{}) << "no song starred";

    CgiAnswer api = Rest("alice", "getStarred2", "f=json");
    Json::Value starred = ParseJson(api.body)["subsonic-response"]["starred2"][c.kind];
    ASSERT_EQ(starred.size(), 1u) << c.kind << " in getStarred2: " << api.body << api.errors;
    EXPECT_EQ(starred[0]["name"].asString(), c.apiName);
    ASSERT_EQ(
        Rest("alice", "unstar", "f=json&" + std::string(c.apiIdName) + "=" + starred[0]["id"].asString())
            .status,
        200);
    EXPECT_FALSE(ListOf("alice", named)["starred"].asBool()) << c.kind << " unstarred by an app";
    EXPECT_EQ(ListOf("alice", std::string("list=favourites&kind=") + c.kind)["total"].asInt(), 0);
    Rest("alice", "star", "f=json&" + std::string(c.apiIdName) + "=" + starred[0]["id"].asString());
    EXPECT_TRUE(ListOf("alice", named)["starred"].asBool()) << c.kind << " starred by an app";
  }
}

TEST_F(ListeningPrograms, OnlySongsOfTheUsersOwnLibrariesCount) {
  // bob has no personal library: alice's personal song 1 is none of his.
  Change("bob", "id=PersonalLibrary_1&star=1", 404);
  Change("bob", "id=PersonalLibrary_1&scrobble=played", 404);
  EXPECT_EQ(Get("listening.cgi", "id=PersonalLibrary_1", CookieOf("bob")).status, 404);
  Change("alice", "id=99&star=1", 404);
  EXPECT_EQ(ListOf("bob", "list=favourites")["total"].asInt(), 0);
  // A song that left the user's libraries since it was starred stays listed,
  // as unavailable.
  ListeningStore::Open().Star("bob", ItemKind::kSong, "77", 1);
  Json::Value listed = ListOf("bob", "list=favourites");
  ASSERT_EQ(listed["items"].size(), 1u);
  EXPECT_FALSE(listed["items"][0]["available"].asBool());
  EXPECT_EQ(listed["items"][0]["id"].asString(), "77");
  EXPECT_FALSE(listed["items"][0].isMember("cover"));
}

TEST_F(ListeningPrograms, RefusesBadRequests) {
  struct Case {
    const char* what;
    CgiRequest request;
    int status;
  } cases[] = {
      {"no session", {"GET", "list=recent", "", "", "", true, {}}, 401},
      {"another site's form", CrossSitePost("id=1&star=1", CookieOf("alice")), 403},
      {"no id", {"POST", "", "star=1", "", CookieOf("alice"), true, {}}, 400},
      {"a station", {"POST", "", "id=inetradio_favorite+0&star=1", "", CookieOf("alice"), true, {}}, 400},
      {"a path", {"GET", "id=..%2F1", "", "", CookieOf("alice"), true, {}}, 400},
      {"two changes", {"POST", "", "id=1&star=1&rating=2", "", CookieOf("alice"), true, {}}, 400},
      {"no change", {"POST", "", "id=1", "", CookieOf("alice"), true, {}}, 400},
      {"star=2", {"POST", "", "id=1&star=2", "", CookieOf("alice"), true, {}}, 400},
      {"rating 6", {"POST", "", "id=1&rating=6", "", CookieOf("alice"), true, {}}, 400},
      {"rating -1", {"POST", "", "id=1&rating=-1", "", CookieOf("alice"), true, {}}, 400},
      {"scrobble=later", {"POST", "", "id=1&scrobble=later", "", CookieOf("alice"), true, {}}, 400},
      {"unknown list", {"GET", "list=all", "", "", CookieOf("alice"), true, {}}, 400},
      {"limit 0", {"GET", "list=recent&limit=0", "", "", CookieOf("alice"), true, {}}, 400},
      {"limit 201", {"GET", "list=recent&limit=201", "", "", CookieOf("alice"), true, {}}, 400},
      {"negative offset", {"GET", "list=recent&offset=-1", "", "", CookieOf("alice"), true, {}}, 400},
      {"PUT", {"PUT", "", "", "", CookieOf("alice"), true, {}}, 405},
      {"an album without its artist",
       {"POST", "", "album=Shared%20Album&star=1", "", CookieOf("alice"), true, {}},
       400},
      {"no such album",
       {"POST", "", "album=Shared%20Album%1FNobody&star=1", "", CookieOf("alice"), true, {}},
       404},
      {"another user's album", {"POST", "", "album=Home%1FAlice&star=1", "", CookieOf("bob"), true, {}}, 404},
      {"no such artist", {"GET", "artist=Nobody", "", "", CookieOf("alice"), true, {}}, 404},
      {"an album and an id",
       {"POST", "", "album=Shared%20Album%1FBand&id=1&star=1", "", CookieOf("alice"), true, {}},
       400},
      {"an artist rated", {"POST", "", "artist=Band&rating=3", "", CookieOf("alice"), true, {}}, 400},
      {"kind=song", {"GET", "list=favourites&kind=song", "", "", CookieOf("alice"), true, {}}, 400},
      {"kind of plays", {"GET", "list=recent&kind=album", "", "", CookieOf("alice"), true, {}}, 400},
  };
  for (const Case& c : cases) EXPECT_EQ(Run("listening.cgi", c.request).status, c.status) << c.what;
  EXPECT_EQ(ListOf("alice", "list=favourites")["total"].asInt(), 0) << "no refused change was made";
  for (const char* kind : {"album", "artist"})
    EXPECT_EQ(ListOf("alice", std::string("list=favourites&kind=") + kind)["total"].asInt(), 0) << kind;
}

TEST_F(ListeningPrograms, NowPlayingLastsAFewMinutesOneAClient) {
  ListeningStore store = ListeningStore::Open();
  int64_t now = 1000000;
  store.SetNowPlaying("alice", "1", "Amperfy", now - tunora_web::kNowPlayingSeconds - 1);
  store.SetNowPlaying("alice", "2", "substreamer", now - 60);
  store.SetNowPlaying("alice", "1", "substreamer", now);
  std::vector<tunora_web::NowPlaying> playing = store.NowPlayingOf("alice", now);
  ASSERT_EQ(playing.size(), 1u);
  EXPECT_EQ(playing[0].song, "1");
  EXPECT_EQ(playing[0].client, "substreamer");
  EXPECT_EQ(playing[0].since, now);
}

TEST_F(ListeningPrograms, TheStoreIsTheCgiAccountsAloneAndNeverALink) {
  Change("alice", "id=1&star=1");
  struct stat status;
  ASSERT_EQ(lstat(StoreFile().c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(status.st_uid, geteuid());
  std::string kept = StoreFile() + ".kept";
  ASSERT_EQ(rename(StoreFile().c_str(), kept.c_str()), 0);
  std::filesystem::create_symlink(kept, StoreFile());
  EXPECT_EQ(Post("listening.cgi", "id=1&star=0", CookieOf("alice")).status, 503) << "a link";
  unlink(StoreFile().c_str());
  ASSERT_EQ(rename(kept.c_str(), StoreFile().c_str()), 0);
  chmod(StoreFile().c_str(), 0640);
  EXPECT_EQ(Get("listening.cgi", "list=favourites", CookieOf("alice")).status, 503) << "readable by others";
  chmod(StoreFile().c_str(), 0600);
  EXPECT_EQ(ListOf("alice", "list=favourites")["total"].asInt(), 1);
}

// A process keeps its connection: what other programs write must still be
// seen, a replaced or loosened file must not be served from the kept one,
// and a write inside a shared read must not fail once another wrote.
TEST_F(ListeningPrograms, TheKeptConnectionSeesOtherWritersAndAReplacedFile) {
  {
    ListeningStore store = ListeningStore::Open();
    EXPECT_FALSE(store.Of("alice", ItemKind::kSong, "2").starred);
  }
  Change("alice", "id=2&star=1");
  Change("alice", "id=2&rating=3");
  {
    ListeningStore store = ListeningStore::Open();
    tunora_web::Listening now = store.Of("alice", ItemKind::kSong, "2");
    EXPECT_TRUE(now.starred) << "another program's star";
    EXPECT_EQ(now.rating, 3);

    ListeningStore::Reading reading(store);
    EXPECT_EQ(store.Of("alice", ItemKind::kSong, "1").plays, 0);
    Change("alice", "id=1&scrobble=played");
    store.Star("alice", ItemKind::kSong, "1", 1000);
    store.SetNowPlaying("alice", "1", "Amperfy", time(nullptr));
  }
  {
    ListeningStore store = ListeningStore::Open();
    tunora_web::Listening one = store.Of("alice", ItemKind::kSong, "1");
    EXPECT_TRUE(one.starred);
    EXPECT_EQ(one.plays, 1) << "the other program's play, after the read ended";
  }

  for (const char* suffix : {"", "-wal", "-shm"}) unlink((StoreFile() + suffix).c_str());
  EXPECT_FALSE(ListeningStore::Open().Of("alice", ItemKind::kSong, "2").starred) << "a new file";
  ListeningStore::Open().Star("alice", ItemKind::kSong, "2", 1000);
  EXPECT_EQ(Change("alice", "id=2&rating=1")["starred"].asBool(), true) << "the programs see the same file";

  chmod(StoreFile().c_str(), 0640);
  EXPECT_THROW(ListeningStore::Open(), tunora_web::HttpError) << "readable by others";
  chmod(StoreFile().c_str(), 0600);
  std::string kept = StoreFile() + ".kept";
  ASSERT_EQ(rename(StoreFile().c_str(), kept.c_str()), 0);
  std::filesystem::create_symlink(kept, StoreFile());
  EXPECT_THROW(ListeningStore::Open(), tunora_web::HttpError) << "a link";
  unlink(StoreFile().c_str());
  ASSERT_EQ(rename(kept.c_str(), StoreFile().c_str()), 0);
  EXPECT_TRUE(ListeningStore::Open().Of("alice", ItemKind::kSong, "2").starred);
}

}  // namespace
}  // namespace tunora_test

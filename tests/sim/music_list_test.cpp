#include <stdlib.h>

#include <fstream>
#include <map>

#include "platform/music_library.h"
#include "sim_fixture.h"
#include "tunora_sim/error_codes.h"

namespace {

class MusicListTest : public SimTest {
 protected:
  void SetUp() override {
    // Has to come first, since the user and the songs are added to the root it initializes.
    SimTest::SetUp();
    tunora_sim::UserSpec alice;
    alice.name = "alice";
    aliceUid_ = tunora_sim::AddUser(alice);
    // A real file of known length, so that the size in the record can be checked as 1234.
    std::ofstream(Path("one.mp3")) << std::string(1234, 'x');
    Add("", 1, Path("one.mp3"), "One");
    Add("", 2, "/music/two.mp3", "Two");
    Add("", 3, "/music/three.mp3", "Three");
    // Shares id 1 with the shared song "One"; ids are told apart by owner.
    Add("alice", 1, "/alice/mine.mp3", "Mine");
  }
  void Add(const std::string& owner, uint32_t id, const std::string& path, const std::string& title) {
    tunora_sim::SongSpec song;
    song.id = id;
    song.owner = owner;
    song.path = path;
    song.title = title;
    song.bitrate = 128;
    tunora_sim::AddSong(song);
  }
  // id -> title of every record, each freed with free() on its own.
  std::map<uint32_t, std::string> Take(_PLAYLIST_REC* list) {
    std::map<uint32_t, std::string> titles;
    while (list != nullptr) {
      // Read before the free, after which the record can no longer be used. The list is gone when
      // Take returns, so callers must not touch it again.
      _PLAYLIST_REC* next = list->pNext;
      EXPECT_TRUE(titles.emplace(list->ulID, list->szTitle).second) << "duplicate " << list->ulID;
      free(list);
      list = next;
    }
    return titles;
  }
  uid_t aliceUid_ = 0;
};

TEST_F(MusicListTest, ReturnsTheCatalogSongsThatExist) {
  _PLAYLIST_REC* list = nullptr;
  ASSERT_EQ(VANOMusicListGetByID("actual_shared", aliceUid_, &list, "3, 1,,99  x 3"), 0);
  ASSERT_NE(list, nullptr);
  // Check one record whole before taking the list apart.
  const _PLAYLIST_REC* one = list->ulID == 1 ? list : list->pNext;
  ASSERT_EQ(one->ulID, 1u);
  EXPECT_EQ(std::string(one->szPath), Path("one.mp3"));
  EXPECT_EQ(one->llFileSize, 1234);
  EXPECT_EQ(one->ulBitrate, 128u);
  EXPECT_NE(one->szMTime[0], '\0');
  EXPECT_EQ(Take(list), (std::map<uint32_t, std::string>{{1, "One"}, {3, "Three"}}));
}

TEST_F(MusicListTest, PersonalLibraryIsTheUsersOwn) {
  _PLAYLIST_REC* list = nullptr;
  ASSERT_EQ(VANOMusicListGetByID("actual_personal", aliceUid_, &list, "1, 2"), 0);
  // Id 2 exists only in the shared library, so it is not found here.
  EXPECT_EQ(Take(list), (std::map<uint32_t, std::string>{{1, "Mine"}}));
}

TEST_F(MusicListTest, NoMatchIsSuccessWithAnEmptyList) {
  _PLAYLIST_REC* list = nullptr;
  EXPECT_EQ(VANOMusicListGetByID("actual_shared", aliceUid_, &list, "42, 43"), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(VANOMusicListGetByID("actual_shared", aliceUid_, &list, ""), 0);
  EXPECT_EQ(list, nullptr);
}

TEST_F(MusicListTest, FailuresLeaveTheListAlone) {
  // Its address serves as a known pointer value: a call that wrote null or a new list on failure
  // would change it. It lives on the stack and must not reach Take.
  _PLAYLIST_REC sentinel{};
  struct Case {
    const char* library;
    uid_t uid;
    const char* ids;
    int error;
  } cases[] = {
      {"actual_personal", 4242, "1", tunora_sim::kErrUnknownUser},
      {"actual_other", 1001, "1", tunora_sim::kErrNotFound},
      {nullptr, 1001, "1", tunora_sim::kErrBadParameter},
      {"actual_shared", 1001, nullptr, tunora_sim::kErrBadParameter},
  };
  for (const Case& c : cases) {
    _PLAYLIST_REC* list = &sentinel;
    EXPECT_EQ(VANOMusicListGetByID(c.library, c.uid, &list, c.ids), -1);
    EXPECT_EQ(list, &sentinel);
    EXPECT_EQ(VLIBCErrGet(), c.error);
  }
  // The planted result and code come through unchanged, even where they differ from the usual -1.
  tunora_sim::SetFault("VANOMusicListGetByID", -3, 0x777);
  _PLAYLIST_REC* list = &sentinel;
  EXPECT_EQ(VANOMusicListGetByID("actual_shared", 1001, &list, "1"), -3);
  EXPECT_EQ(list, &sentinel);
  EXPECT_EQ(VLIBCErrGet(), 0x777);
}

TEST_F(MusicListTest, JournalShowsTheCall) {
  _PLAYLIST_REC* list = nullptr;
  VANOMusicListGetByID("actual_shared", 1001, &list, "12, 7");
  // The list argument is left out, and "12, 7" is one argument that holds a comma.
  EXPECT_EQ(tunora_sim::TakeCalls(),
            std::vector<std::string>{"VANOMusicListGetByID(actual_shared, 1001, 12, 7)"});
}

}  // namespace

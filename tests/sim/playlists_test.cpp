#include <fstream>
#include <sstream>

#include "platform/music_library.h"
#include "sim_fixture.h"
#include "tunora_sim/error_codes.h"

namespace {

// Keeps line feeds as they are, so comparisons cover them too. A file that cannot be opened gives
// an empty string rather than a failure.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Entry {
  std::string path;
  std::string title;
  uint32_t duration;
  uint32_t id;
  // Lets EXPECT_EQ compare whole vectors of entries.
  bool operator==(const Entry& other) const {
    return path == other.path && title == other.title && duration == other.duration && id == other.id;
  }
};

// Sits in the namespace of Entry so that gtest finds it and can print the fields of entries that
// differ.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << "{" << e.path << ", " << e.title << ", " << e.duration << ", " << e.id << "}";
}

class PlaylistsTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    tunora_sim::UserSpec user;
    user.name = "alice";
    aliceUid_ = tunora_sim::AddUser(user);
    // The same spec is used again, so bob differs from alice in name only.
    user.name = "bob";
    bobUid_ = tunora_sim::AddUser(user);
    mkdir(Path("lists").c_str(), 0755);
  }

  // Parses text as the playlist <dir>/lists/p.m3u; entries in order.
  std::vector<Entry> Parse(const std::string& text, uid_t uid, const char* filter = "*",
                           bool* isNull = nullptr) {
    std::string path = Path("lists/p.m3u");
    // Replaces the text of an earlier Parse in the same test, and is closed at the end of the
    // statement, before the parser opens the file.
    std::ofstream(path, std::ios::trunc) << text;
    int count = 0;
    _PLAYLIST_REC* list = VANOPlaylistParseByPath(uid, path.c_str(), 0, &count, 0, 0, filter, 1);
    // An empty vector alone cannot tell a null list from a list without records, so the caller may
    // ask.
    if (isNull != nullptr) *isNull = list == nullptr;
    std::vector<Entry> entries;
    for (_PLAYLIST_REC* r = list; r != nullptr; r = r->pNext)
      entries.push_back({r->szPath, r->szTitle, r->ulDuration, r->ulID});
    // Also holds for a null list, where the count has to be 0.
    EXPECT_EQ(count, static_cast<int>(entries.size()));
    // Entries hold their own copies of the strings, so the records can go now. The list is null
    // when nothing was parsed, and is passed on all the same.
    VANOPlaylistRecFree(list);
    return entries;
  }

  uid_t aliceUid_ = 0, bobUid_ = 0;
};

TEST_F(PlaylistsTest, ParsesPlainAndExtendedM3u) {
  std::string lists = Path("lists");
  struct Case {
    const char* name;
    std::string text;
    std::vector<Entry> entries;
  } cases[] = {
      {"plain", "a.mp3\n/abs/b.mp3\n", {{lists + "/a.mp3", "a", 0, 0}, {"/abs/b.mp3", "b", 0, 0}}},
      {"bom and crlf",
       "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:123,Artist - Song\r\nsub/c.mp3\r\n",
       {{lists + "/sub/c.mp3", "Artist - Song", 123, 0}}},
      {"title for the next entry only",
       "#EXTM3U\n#EXTINF:5,One\n\n# a comment\none.mp3\ntwo.mp3",
       {{lists + "/one.mp3", "One", 5, 0}, {lists + "/two.mp3", "two", 0, 0}}},
      {"url and odd extinf",
       "#EXTINF:-1,Live\nhttp://radio.example/stream\n#EXTINF:7\nz.mp3\n",
       {{"http://radio.example/stream", "Live", 0, 0}, {lists + "/z.mp3", "z", 7, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text, aliceUid_), c.entries) << c.name;
}

TEST_F(PlaylistsTest, EmptyOrMissingPlaylistIsNull) {
  bool isNull = false;
  EXPECT_TRUE(Parse("#EXTM3U\n", aliceUid_, "*", &isNull).empty());
  EXPECT_TRUE(isNull);
  // The playlist has an entry, but the filter drops it, and that too gives null.
  EXPECT_TRUE(Parse("a.mp3\n", aliceUid_, "*.ogg", &isNull).empty());
  EXPECT_TRUE(isNull);
  int count = 0;
  EXPECT_EQ(VANOPlaylistParseByPath(aliceUid_, Path("none.m3u").c_str(), 0, &count, 0, 0, "*", 1), nullptr);
  // A null result alone could mean an empty playlist; the error code tells that the file could not
  // be opened.
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_FILE_OPEN);
}

TEST_F(PlaylistsTest, KnownSongsComeFromTheDatabase) {
  // No owner is set at first, which makes the song a shared one.
  tunora_sim::SongSpec song;
  song.path = Path("lists/known.mp3");
  song.title = "Known Title";
  song.duration = 200;
  uint32_t shared = tunora_sim::AddSong(song);
  // The spec keeps its duration of 200 from the first song, which is why bob's entry below has it
  // too.
  song.owner = "bob";
  song.path = Path("lists/bobs.mp3");
  song.title = "Bob's";
  uint32_t bobs = tunora_sim::AddSong(song);
  std::string text = "#EXTINF:1,Other\nknown.mp3\nbobs.mp3\n";
  // What the database holds replaces the "Other" and 1 of the #EXTINF line. Bob's song is unknown
  // to alice, so her entry falls back to the file name, with duration and id 0.
  EXPECT_EQ(Parse(text, aliceUid_), (std::vector<Entry>{{Path("lists/known.mp3"), "Known Title", 200, shared},
                                                        {Path("lists/bobs.mp3"), "bobs", 0, 0}}));
  EXPECT_EQ(Parse(text, bobUid_)[1], (Entry{Path("lists/bobs.mp3"), "Bob's", 200, bobs}));
}

TEST_F(PlaylistsTest, PlaylistNumbersGiveTheirFiles) {
  tunora_sim::PlaylistSpec spec;
  spec.kind = "shared";
  spec.name = "Mix";
  spec.entries = {"/music/a.mp3", "/music/b.mp3"};
  int shared = tunora_sim::AddPlaylist(spec);
  // The entries carry over from the shared playlist; only kind, owner and name change.
  spec.kind = "personal";
  spec.owner = "alice";
  spec.name = "Mine";
  int personal = tunora_sim::AddPlaylist(spec);

  char buffer[4096];
  ASSERT_EQ(VANOPlaylistPathGet("shared", bobUid_, shared, buffer, 4095), 0);
  EXPECT_EQ(std::string(buffer), Path("root/playlists/shared/Mix.m3u"));
  EXPECT_EQ(Slurp(buffer), "#EXTM3U\n/music/a.mp3\n/music/b.mp3\n");
  ASSERT_EQ(VANOPlaylistPathGet("personal", aliceUid_, personal, buffer, 4095), 0);
  EXPECT_EQ(std::string(buffer), Path("root/playlists/personal/alice/Mine.m3u"));

  // A number counts only together with its kind and user: bob cannot reach alice's playlist, and
  // the shared number is not found among personal ones. A size of 10 cannot hold the path, which
  // fails instead of being cut.
  struct Case {
    const char* kind;
    uid_t uid;
    int number;
    int size;
    int error;
  } failures[] = {
      {"personal", bobUid_, personal, 4095, tunora_sim::kErrNotFound},  // not bob's
      {"personal", aliceUid_, shared, 4095, tunora_sim::kErrNotFound},
      {"shared", aliceUid_, 999, 4095, tunora_sim::kErrNotFound},
      {"shared", aliceUid_, shared, 10, tunora_sim::kErrBufferTooSmall},
      {"other", aliceUid_, shared, 4095, tunora_sim::kErrBadParameter},
  };
  for (const Case& c : failures) {
    EXPECT_EQ(VANOPlaylistPathGet(c.kind, c.uid, c.number, buffer, c.size), -1) << c.kind << c.number;
    EXPECT_EQ(VLIBCErrGet(), c.error);
  }
}

TEST_F(PlaylistsTest, WrittenPlaylistsAreValidM3u) {
  std::string path = Path("lists/new.m3u");
  // A null list is valid input and gives a playlist with just its header line.
  ASSERT_EQ(VANOWriteMusicPlaylist(nullptr, path.c_str()), 0);
  EXPECT_EQ(Slurp(path), "#EXTM3U\n");
  // Missing folders are not created on the way; the write fails.
  EXPECT_EQ(VANOWriteMusicPlaylist(nullptr, Path("no/such/folder.m3u").c_str()), -1);
  EXPECT_EQ(VLIBCErrGet(), VLIBC_ERR_FILE_OPEN);
}

TEST_F(PlaylistsTest, RegistrationsAreRecorded) {
  // Zeroed first, so members not set below are 0 or empty strings.
  _PLAYLIST_REC record{};
  snprintf(record.szPath, sizeof record.szPath, "/music/playlists/New.m3u");
  snprintf(record.szTitle, sizeof record.szTitle, "New");
  snprintf(record.szType, sizeof record.szType, "playlists");
  record.llFileSize = 8;
  EXPECT_EQ(VANOPlaylistDBSave(&record), 0);
  EXPECT_EQ(PersonalLibraryInfoDBSave(VANO_PERSONAL_LIBRARY_PLAYLIST, &record, aliceUid_), 0);
  // A uid of -1 is refused, and 4242 belongs to no user added here.
  EXPECT_EQ(PersonalLibraryInfoDBSave(VANO_PERSONAL_LIBRARY_PLAYLIST, &record, static_cast<uid_t>(-1)), -1);
  EXPECT_EQ(VLIBCErrGet(), tunora_sim::kErrRefused);
  EXPECT_EQ(PersonalLibraryInfoDBSave(VANO_PERSONAL_LIBRARY_PLAYLIST, &record, 4242), -1);
  EXPECT_EQ(VANOPlaylistDBSave(nullptr), -1);

  std::vector<tunora_sim::Registration> saved = tunora_sim::ListRegistrations();
  // Seven calls would be too many to tell apart, so only the two successful saves may appear, in
  // the order they were made.
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].store, "shared");
  // A shared registration belongs to no user, which is stored as -1, the same value a personal one
  // refuses.
  EXPECT_EQ(saved[0].uid, static_cast<uid_t>(-1));
  EXPECT_EQ(saved[0].path, "/music/playlists/New.m3u");
  EXPECT_EQ(saved[0].type, "playlists");
  EXPECT_EQ(saved[0].fileSize, 8);
  EXPECT_EQ(saved[1].store, "personal");
  EXPECT_EQ(saved[1].kind, 3);
  EXPECT_EQ(saved[1].uid, aliceUid_);

  tunora_sim::SetFault("VANOPlaylistDBSave", -1);
  EXPECT_EQ(VANOPlaylistDBSave(&record), -1);
  // The planted failure replaces the save, so the count stays at 2.
  EXPECT_EQ(tunora_sim::ListRegistrations().size(), 2u);
}

TEST_F(PlaylistsTest, ParserCallIsJournaledWithItsArguments) {
  std::string path = Path("lists/p.m3u");
  std::ofstream(path) << "a.mp3\n";
  int count = 0;
  VANOPlaylistRecFree(VANOPlaylistParseByPath(1001, path.c_str(), 0, &count, 2, 3, "*", 1));
  // The count is journaled as 0, which it holds on entry, and the record pointer as the fixed word
  // rec, so the text does not depend on an address.
  EXPECT_EQ(tunora_sim::TakeCalls(),
            (std::vector<std::string>{"VANOPlaylistParseByPath(1001, " + path + ", 0, 0, 2, 3, *, 1)",
                                      "VANOPlaylistRecFree(rec)"}));
  // For a call that returns a pointer, the planted result 0 is a null pointer.
  tunora_sim::SetFault("VANOPlaylistParseByPath", 0);
  EXPECT_EQ(VANOPlaylistParseByPath(1001, path.c_str(), 0, &count, 2, 3, "*", 1), nullptr);
}

}  // namespace

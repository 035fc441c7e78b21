/*
 * Seeds the demo content and checks it through the same functions a client would use: logins,
 * songs, playlists and radio stations. Each seeded audio file is measured twice, by a frame walk
 * written here and by libmpg123 where the build has it; without the library the second count is
 * the same walk again. The last test runs the admin tool as a shell command on the fixture's root
 * and reads its effects back in this process, so both sides must share what is stored there.
 */
#include <json/json.h>
#include <stdio.h>
#include <sys/wait.h>

#include <fstream>

#ifdef TUNORA_TEST_HAVE_MPG123
#include <mpg123.h>
#endif

#include "include/tunora_iphone.h"
#include "platform/music_library.h"
#include "sim_fixture.h"

namespace {

class DemoTest : public SimTest {};

// Walks the file's MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, no
// padding: 417 bytes each) behind an optional ID3v2 tag; the number of
// frames, or -1 when the file is anything else.
long WalkFrames(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  size_t at = 0;
  if (data.compare(0, 3, "ID3") == 0 && data.size() >= 10) {
    at = 10;
    // The tag's size is four bytes of seven bits each, highest first, shifted by 21, 14, 7 and 0.
    // Bytes 00 00 02 01 give 2 * 128 + 1 = 257, and the ten header bytes come on top.
    for (int i = 6; i < 10; ++i) at += static_cast<size_t>(data[i] & 0x7F) << (7 * (9 - i));
  }
  long frames = 0;
  // 144 * 128000 / 44100 is 417.9, cut to 417 for a frame without padding. The bound makes sure
  // that the four header bytes can be read.
  for (; at + 4 <= data.size(); at += 417, ++frames) {
    const unsigned char* h = reinterpret_cast<const unsigned char*>(data.data() + at);
    // The masks leave out bits that may vary, such as the checksum bit in the second byte, and fix
    // the sync, version, layer, bit rate and sample rate.
    if (h[0] != 0xFF || (h[1] & 0xFE) != 0xFA || (h[2] & 0xF0) != 0x90 || (h[2] & 0x0C) != 0) return -1;
  }
  // The last step must land exactly on the end: a cut final frame overshoots it, and a few stray
  // bytes fall short.
  return at == data.size() ? frames : -1;
}

// Frames libmpg123 decodes, where it is at hand.
long DecodedFrames(const std::string& path) {
#ifdef TUNORA_TEST_HAVE_MPG123
  mpg123_init();
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  long frames = -1;
  if (handle != nullptr && mpg123_open(handle, path.c_str()) == MPG123_OK) {
    // The scan goes through the whole file first, so that the length is counted and not estimated.
    if (mpg123_scan(handle) == MPG123_OK) frames = static_cast<long>(mpg123_framelength(handle));
    mpg123_close(handle);
  }
  mpg123_delete(handle);
  return frames;
#else
  return WalkFrames(path);
#endif
}

TEST_F(DemoTest, SeedsAUsableAppliance) {
  tunora_sim::SeedDemo();
  struct Login {
    const char* user;
    const char* password;
    int admin;
  } logins[] = {{"alice", "alice-demo", 0}, {"bob", "bob-demo", 0}, {"admin", "admin-demo", 1}};
  for (const Login& l : logins) {
    _LOGIN_REC record{l.user, l.password, nullptr, 0};
    EXPECT_EQ(VanoCgiTestLoginEx(&record, "vano_no_otp_auth", "Tunora"), 1) << l.user;
    EXPECT_EQ(VLIBGroupIsAdminGroupMem(l.user, 0), l.admin);
  }

  std::vector<tunora_sim::SongSpec> songs = tunora_sim::ListSongs("");
  std::vector<tunora_sim::SongSpec> personal = tunora_sim::ListSongs("alice");
  ASSERT_EQ(songs.size(), 12u);
  ASSERT_GE(personal.size(), 2u);
  songs.insert(songs.end(), personal.begin(), personal.end());
  int tagged = 0;
  for (const tunora_sim::SongSpec& song : songs) {
    std::ifstream file(song.path, std::ios::binary);
    char head[3] = {};
    file.read(head, 3);
    // Adds 1 for a file that starts with a tag. The checks after the loop want both kinds among
    // the songs, so that the walk is tried with and without a tag.
    tagged += std::string(head, 3) == "ID3";
    long frames = WalkFrames(song.path);
    EXPECT_GT(frames, 100) << song.path;
    EXPECT_EQ(DecodedFrames(song.path), frames) << song.path;
  }
  EXPECT_GT(tagged, 0);
  EXPECT_LT(tagged, static_cast<int>(songs.size()));

  std::vector<tunora_sim::PlaylistInfo> playlists = tunora_sim::ListPlaylists();
  ASSERT_EQ(playlists.size(), 2u);
  for (const tunora_sim::PlaylistInfo& playlist : playlists) {
    int count = 0;
    _PLAYLIST_REC* list = VANOPlaylistParseByPath(1001, playlist.spec.path.c_str(), 0, &count, 0, 0, "*", 1);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->ulID, 0u);  // entries are songs of the library
    VANOPlaylistRecFree(list);
  }
  Json::Value stations;
  for (_tag_VANO_AUDIORADIO_TYPE_ type : {VANO_AUDIORADIO_USERDEFINED, VANO_AUDIORADIO_FAVORITE}) {
    ASSERT_EQ(VANOAudioRadioGetList(type, stations), 0);
    EXPECT_GT(stations["stations"].size(), 0u);
  }
  ASSERT_EQ(VANOAudioRadioGetShoutcastListByGenre("Jazz", stations, 0), 0);
  EXPECT_GT(stations["stations"].size(), 0u);
  // A root that has already been seeded refuses a second seeding with an exception.
  EXPECT_THROW(tunora_sim::SeedDemo(), std::runtime_error);
}

// The admin tool: password from standard input, exit codes by kind of error.
TEST_F(DemoTest, ToolAddsUsersAndReportsErrors) {
  std::string tool = std::string(TUNORA_SIM_TOOL) + " --root '" + Path("root") + "' ";
  auto run = [](const std::string& command) {
    // For a pipeline the shell returns the status of its last command, here the tool and not the
    // echo. A command that ended by a signal is turned into -1.
    int status = system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("echo 'pa ss' | " + tool + "add-user carol --admin --uid 2000"), 0);
  _LOGIN_REC record{"carol", "pa ss", nullptr, 0};
  // The password keeps its inner space but not the newline that echo adds.
  EXPECT_EQ(VanoCgiTestLoginEx(&record, "vano_no_otp_auth", "Tunora"), 1);
  EXPECT_EQ(GetUserIdFromName("carol"), 2000u);
  EXPECT_EQ(run("echo x | " + tool + "add-user carol"), 1);  // taken
  EXPECT_EQ(run(tool + "add-user carol < /dev/null"), 1);    // no password
  EXPECT_EQ(run(tool + "set-fault VLIBGroupIsAdminGroupMem -1 --error-code 0x42"), 0);
  EXPECT_EQ(VLIBGroupIsAdminGroupMem("carol", 0), -1);
  EXPECT_EQ(run(tool + "clear-fault --all"), 0);
  // A command line that is not understood gives 2, while a valid command that fails gives 1, as
  // for the missing root below.
  EXPECT_EQ(run(tool + "frobnicate"), 2);
  EXPECT_EQ(run(tool + "add-song --help"), 0);
  EXPECT_EQ(run(std::string(TUNORA_SIM_TOOL) + " --root '" + Path("none") + "' show"), 1);
}

}  // namespace

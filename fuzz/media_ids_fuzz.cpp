// Mixed id lists, local id lists, radio ids and playlist-entry ids from
// arbitrary bytes, against a small seeded stand-in. The first byte picks
// the entry point; the rest is the id text (cut at its first NUL).
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "media/playlist_media_info.h"
#include "media/playlist_records.h"
#include "media/radio_media_info.h"
#include "tunora_iphone.h"
#include "tunora_sim/admin.h"

// Thousands of calls a second must not reach the machine's log.
extern "C" void syslog(int, const char*, ...) {}
extern "C" void vsyslog(int, const char*, va_list) {}
// With _FORTIFY_SOURCE, glibc's headers turn syslog and vsyslog calls into these checked names, so
// they need stubs as well.
extern "C" void __syslog_chk(int, int, const char*, ...) {}
extern "C" void __vsyslog_chk(int, int, const char*, va_list) {}

namespace {

// A writable array, because mkdtemp replaces the X's in place; RemoveRoot then reads the finished
// name.
char root[] = "/tmp/tunora-fuzz.XXXXXX";

void RemoveRoot() {
  // The error_code overload reports failure without throwing, which at exit would end in
  // std::terminate.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

void Seed() {
  if (mkdtemp(root) == nullptr) abort();
  atexit(RemoveRoot);
  tunora_sim::Initialize(root);
  tunora_sim::UserSpec user;
  user.name = "alice";
  user.password = "secret";
  user.personalLibrary = true;
  tunora_sim::AddUser(user);
  // Small ids that short inputs can hit, then the largest signed and unsigned 32-bit values.
  for (uint32_t id : {1u, 5u, 7u, 12u, 2147483647u, 4294967295u}) {
    tunora_sim::SongSpec song;
    song.id = id;
    song.title = "Song " + std::to_string(id);
    song.path = "/music/" + std::to_string(id) + ".mp3";
    tunora_sim::AddSong(song);
    // The same id and path go in again with an owner, so one number exists both with and without
    // one.
    song.owner = "alice";
    tunora_sim::AddSong(song);
  }
  tunora_sim::AddStation("favorite", R"({"url": "http://fav/0", "name": "Fav", "bitrate": 128})");
  // The station records vary on purpose: wrong JSON types, absent fields, and a bitrate of 1e30
  // that fits no integer type.
  tunora_sim::AddStation("favorite", R"({"url": 1, "name": null, "bitrate": -1})");
  tunora_sim::AddStation("userdefined", R"({"name": "Mine"})");
  tunora_sim::AddStation("genre:Jazz", R"({"url": "http://jazz", "bitrate": 1e30})");
  tunora_sim::PlaylistSpec playlist;
  playlist.kind = "shared";
  playlist.name = "Party";
  // One path of a seeded song, one that matches none, and one stream URL.
  playlist.entries = {"/music/1.mp3", "/music/x.mp3", "http://stream"};
  tunora_sim::AddPlaylist(playlist);
  playlist.kind = "personal";
  playlist.owner = "alice";
  tunora_sim::AddPlaylist(playlist);
  std::string preference = tunora_sim::FindUser("alice")->spec.preferenceFolder;
  mkdir((preference + "/playlists").c_str(), 0755);
  std::ofstream(preference + "/playlists/Road trip.m3u") << "/music/5.mp3\n/music/7.mp3\n";
  tunora_sim::TakeCalls();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Seed();
  return 0;
}

// The first byte modulo 5 selects the call: 7 gives 2, the personal library list. A single-byte
// input passes an empty id text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The copy supplies the terminating NUL that the fuzzer's buffer lacks.
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char* ids = text.c_str();
  _PLAYLIST_REC* list = nullptr;
  _PLAYLIST_REC record = {};
  switch (data[0] % 5) {
    case 0:
      GetMediaListFromMixedIDList("alice", ids, &list);
      break;
    case 1:
      GetMediaListFromLocalIDList("actual_shared", "alice", ids, &list);
      break;
    case 2:
      GetMediaListFromLocalIDList("actual_personal", "alice", ids, &list);
      break;
    case 3:
      GetRadioMediaInfo(ids, &record);
      break;
    default:
      GetPlaylistMediaInfo("alice", ids, &record);
      break;
  }
  // Runs whatever the call returned, since a failed one may leave records linked here; the two
  // single-record cases leave list null.
  tunora::FreeRecordList(list);
  tunora_sim::TakeCalls();  // the journal would grow without end
  return 0;
}

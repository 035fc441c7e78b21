/*
 * Sets up the state each media test starts from and turns record lists into vectors that are easy
 * to compare. SetUp builds the user and songs in a fresh root, then drops the calls and log lines
 * this caused, so a test sees only its own.
 */
#include "media_fixture.h"

#include "media/playlist_records.h"
#include "syslog_capture.h"
#include "tunora_sim/admin.h"

namespace tunora_test {

void MediaFixture::SetUp() {
  tunora_sim::Initialize(root_.path());
  tunora_sim::ClearFaults();
  tunora_sim::UserSpec alice;
  alice.name = "alice";
  alice.password = "secret";
  alice.personalLibrary = true;
  aliceUid_ = tunora_sim::AddUser(alice);

  AddSong(12, "Twelve");
  AddSong(7, "Seven");
  AddSong(5, "Five", "alice");
  // Id 12 now exists in both libraries, and only the title tells the two songs apart.
  AddSong(12, "Alice's twelve", "alice");
  tunora_sim::TakeCalls();
  ClearLogs();
}

void MediaFixture::TearDown() {
  // A test that releases list_ itself must set it to null, or the records are released twice.
  tunora::FreeRecordList(list_);
  tunora_sim::ClearFaults();
}

uint32_t MediaFixture::AddSong(uint32_t id, const std::string& title, const std::string& owner) {
  tunora_sim::SongSpec song;
  song.id = id;
  song.owner = owner;
  song.title = title;
  song.artist = "Artist of " + title;
  // An empty owner means the shared library: "Twelve" gets /music/shared/Twelve.mp3 and "Five"
  // gets /music/alice/Five.mp3.
  song.path = "/music/" + (owner.empty() ? std::string("shared") : owner) + "/" + title + ".mp3";
  song.bitrate = 192;
  return tunora_sim::AddSong(song);
}

std::vector<uint32_t> Ids(const _PLAYLIST_REC* list) {
  std::vector<uint32_t> ids;
  for (; list != nullptr; list = list->pNext) ids.push_back(list->ulID);
  return ids;
}

std::vector<std::string> Titles(const _PLAYLIST_REC* list) {
  std::vector<std::string> titles;
  for (; list != nullptr; list = list->pNext) titles.push_back(list->szTitle);
  return titles;
}

std::vector<std::string> Covers(const _PLAYLIST_REC* list) {
  std::vector<std::string> covers;
  for (; list != nullptr; list = list->pNext) covers.push_back(list->szCoverUrl);
  return covers;
}

std::string SongCover(uint32_t id) {
  return "3rdparty/Tunora/webUI/getcover.cgi/ebdart/" + std::to_string(id) + ".jpg";
}

}  // namespace tunora_test

// A small appliance for the media tests: one user, a few songs in the shared
// and in her personal library, in a fresh stand-in root per test.
#ifndef TUNORA_TESTS_MEDIA_MEDIA_FIXTURE_H
#define TUNORA_TESTS_MEDIA_MEDIA_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/playlist_rec.h"
#include "sandbox.h"

namespace tunora_test {

class MediaFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a song and returns its id.
  uint32_t AddSong(uint32_t id, const std::string& title, const std::string& owner = "");

  // The output list of the call under test; released at the end of the test.
  _PLAYLIST_REC* list_ = nullptr;
  TempDir root_;
  uid_t aliceUid_ = 0;
};

// Fields of a record list, in list order.
std::vector<uint32_t> Ids(const _PLAYLIST_REC* list);
std::vector<std::string> Titles(const _PLAYLIST_REC* list);
std::vector<std::string> Covers(const _PLAYLIST_REC* list);

// The cover path the library writes for a song id.
std::string SongCover(uint32_t id);

}  // namespace tunora_test

#endif

/*
 * Compares SongIndex lookups with a plain walk over the same linked records, for lists from empty
 * to 3000 long.
 */
#include "media/song_index.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tunora_iphone.h"

namespace {

// The index must find what a walk from the head finds, duplicates included.
TEST(SongIndex, FindsWhatTheWalkFinds) {
  // The fixed seed gives the same ids on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (size_t size : {0u, 1u, 2u, 7u, 8u, 9u, 100u, 3000u}) {
    std::vector<_PLAYLIST_REC> records(size);
    // Keeps the range small to force duplicates: 100 records draw from the 54 ids 0 to 53.
    std::uniform_int_distribution<uint32_t> pick(0, static_cast<uint32_t>(size / 2 + 3));
    for (size_t i = 0; i < size; ++i) {
      records[i] = {};
      records[i].ulID = pick(random);
      records[i].pNext = i + 1 < size ? &records[i + 1] : nullptr;
    }
    const _PLAYLIST_REC* head = size > 0 ? &records[0] : nullptr;
    tunora::SongIndex index(head);
    ASSERT_TRUE(index.usable());
    // Runs one past the highest id drawn, so at least one lookup must find nothing.
    for (uint32_t id = 0; id <= size / 2 + 4; ++id) {
      const _PLAYLIST_REC* walked = nullptr;
      for (const _PLAYLIST_REC* r = head; r != nullptr && walked == nullptr; r = r->pNext)
        if (r->ulID == id) walked = r;
      EXPECT_EQ(index.Find(id), walked) << "size " << size << " id " << id;
    }
    EXPECT_EQ(index.Find(UINT32_MAX), nullptr);
  }
}

}  // namespace

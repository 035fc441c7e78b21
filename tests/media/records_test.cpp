/*
 * Checks how playlist records are created, copied and chained, comparing raw bytes where fields
 * the tests do not name must be covered too. Records from NewRecord are handed back through
 * FreeRecordList, those on the stack are not.
 */
#include <gtest/gtest.h>
#include <string.h>

#include "media/playlist_records.h"

namespace {

bool AllZero(const void* block, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

TEST(PlaylistRecords, NewRecordIsOneBlankBlock) {
  _PLAYLIST_REC* record = tunora::NewRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(AllZero(record, sizeof *record));
  tunora::FreeRecordList(record);
}

TEST(PlaylistRecords, CopyMovesTheWholeBodyAndKeepsTheLink) {
  _PLAYLIST_REC from = {};
  from.ulID = 42;
  strcpy(from.szTitle, "Song");
  strcpy(from.szArtist, "Artist");  // a field the library itself never names
  from.llFileSize = 1234567890123LL;
  // Differs from the target's own link, so a copy that ran past the body would show.
  from.pNext = &from;

  _PLAYLIST_REC next = {};
  _PLAYLIST_REC to = {};
  to.pNext = &next;
  tunora::CopyRecordBody(&to, &from);

  // Only the body is compared, because the two links are meant to differ.
  EXPECT_EQ(memcmp(&to, &from, PLAYLIST_REC_BODY_SIZE), 0);
  EXPECT_EQ(to.pNext, &next);
}

TEST(PlaylistRecords, ChainStoresTheHeadOnceAndLinksInOrder) {
  _PLAYLIST_REC* head = nullptr;
  tunora::RecordChain chain(&head);
  EXPECT_EQ(head, nullptr);

  _PLAYLIST_REC* first = tunora::NewRecord();
  _PLAYLIST_REC* second = tunora::NewRecord();
  chain.Append(first);
  // The second record must go behind the first and leave the stored head unchanged.
  chain.Append(second);
  EXPECT_EQ(head, first);
  EXPECT_EQ(first->pNext, second);
  EXPECT_EQ(second->pNext, nullptr);
  tunora::FreeRecordList(head);
}

}  // namespace

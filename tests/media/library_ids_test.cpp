/*
 * Tests finding one record by id in a linked list, and recognising, adding and removing the
 * PersonalLibrary_ prefix. The lookup tests share a three-record list that the fixture builds in
 * its own array; the prefix tests work on local buffers. Captured log lines are taken after the
 * calls that should or should not write them.
 */
#include <gtest/gtest.h>
#include <string.h>
#include <syslog.h>

#include "media/playlist_records.h"
#include "syslog_capture.h"
#include "tunora_iphone.h"

namespace {

using tunora_test::TakeLogLines;
using tunora_test::TakeLogs;

class GetMediaByIDTest : public ::testing::Test {
 protected:
  // Links records 0, 1 and 2 with ids 5, 7 and 5. The two records with id 5 differ in title, so a
  // test can tell which one was copied.
  void SetUp() override {
    const uint32_t ids[] = {5, 7, 5};
    for (int i = 0; i < 3; ++i) {
      records_[i] = {};
      records_[i].ulID = ids[i];
      snprintf(records_[i].szTitle, sizeof records_[i].szTitle, "title %d", i);
      if (i > 0) records_[i - 1].pNext = &records_[i];
    }
    tunora_test::ClearLogs();
  }
  _PLAYLIST_REC records_[3];
};

// Everything but pNext is copied, so an output record that is already linked into a list keeps its
// place there.
TEST_F(GetMediaByIDTest, CopiesTheFirstMatchAndKeepsTheOutputLink) {
  _PLAYLIST_REC link = {};
  _PLAYLIST_REC out = {};
  out.pNext = &link;
  EXPECT_EQ(GetMediaByID(records_, &out, 5), TUNORA_MEDIA_OK);
  EXPECT_STREQ(out.szTitle, "title 0");
  EXPECT_EQ(out.ulID, 5u);
  EXPECT_EQ(out.pNext, &link);
  EXPECT_TRUE(TakeLogs().empty());
}

// An unknown id is no error. The comparison covers the whole record, so it also relies on
// NewRecord giving out zeroed memory.
TEST_F(GetMediaByIDTest, MissingIdSucceedsAndLeavesABlankOutputBlank) {
  _PLAYLIST_REC* out = tunora::NewRecord();
  EXPECT_EQ(GetMediaByID(records_, out, 9), TUNORA_MEDIA_OK);
  _PLAYLIST_REC blank = {};
  EXPECT_EQ(memcmp(out, &blank, sizeof blank), 0);
  tunora::FreeRecordList(out);
}

// Id 0 counts as a bad parameter, just like a null list or output, whereas the unknown id 9 above
// succeeds.
TEST_F(GetMediaByIDTest, BadParametersFailWithTheirLine) {
  _PLAYLIST_REC out = {};
  EXPECT_EQ(GetMediaByID(records_, &out, 0), TUNORA_MEDIA_FAILED);
  EXPECT_EQ(GetMediaByID(nullptr, &out, 5), TUNORA_MEDIA_FAILED);
  EXPECT_EQ(GetMediaByID(records_, nullptr, 5), TUNORA_MEDIA_FAILED);
  std::vector<tunora_test::LogEntry> logs = TakeLogs();
  ASSERT_EQ(logs.size(), 3u);
  for (const auto& entry : logs) {
    EXPECT_EQ(entry.priority, LOG_ERR);
    EXPECT_EQ(tunora_test::WithoutLineNumber(entry.text), "tunora_iphone:N Bad parameters");
  }
  EXPECT_EQ(out.ulID, 0u);
}

// The prefix must stand at the very start and in the same case; the bare prefix with no number
// behind it still counts.
TEST(PersonalLibraryPrefix, Recognition) {
  struct Case {
    const char* id;
    int expected;
  } cases[] = {
      {"PersonalLibrary_", 1},
      {"PersonalLibrary_12", 1},
      {"PersonalLibrary", 0},
      {"personallibrary_12", 0},
      {"12", 0},
      {"x_PersonalLibrary_7", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPersonalLibraryID(c.id), c.expected) << (c.id ? c.id : "(null)");
}

TEST(PersonalLibraryPrefix, AddWorksInPlaceAndReportsTheFullLength) {
  char roomy[64] = "42";
  EXPECT_EQ(AddPersonalLibraryPrefix(roomy, sizeof roomy), 18);
  EXPECT_STREQ(roomy, "PersonalLibrary_42");

  char tight[64] = "42";
  // The text and its terminator fill indexes 0 to 2, so the z bytes run from 3 to 62 and the last
  // byte stays zero.
  memset(tight + 3, 'z', sizeof tight - 4);  // bytes past the bound stay
  // A size of 10 leaves room for 9 characters and the terminator, while the result is still the
  // full length, 16 + 2 = 18. A caller detects a cut text by a result not below the size.
  EXPECT_EQ(AddPersonalLibraryPrefix(tight, 10), 18);
  EXPECT_STREQ(tight, "PersonalL");
  EXPECT_EQ(tight[10], 'z');

  char again[64] = "PersonalLibrary_1";
  // A prefix that is already there is not noticed: 16 + 17 = 33.
  EXPECT_EQ(AddPersonalLibraryPrefix(again, sizeof again), 33);
  EXPECT_STREQ(again, "PersonalLibrary_PersonalLibrary_1");
}

TEST(PersonalLibraryPrefix, AddKeepsAtMost4095CharactersOfTheText) {
  std::string longText(5000, 'a');
  std::vector<char> buffer(longText.begin(), longText.end());
  buffer.push_back('\0');
  // The buffer has 5001 bytes and the result needs 4112 with its terminator, so the cut comes from
  // the limit on the text and not from the buffer size.
  EXPECT_EQ(AddPersonalLibraryPrefix(buffer.data(), static_cast<int>(buffer.size())), 16 + 4095);
  EXPECT_EQ(strlen(buffer.data()), 16u + 4095u);
}

TEST(PersonalLibraryPrefix, AddRefusesNullAndEmptyBuffers) {
  char untouched[4] = "abc";
  EXPECT_EQ(AddPersonalLibraryPrefix(nullptr, 10), -1);
  EXPECT_EQ(AddPersonalLibraryPrefix(untouched, 0), -1);
  EXPECT_EQ(AddPersonalLibraryPrefix(untouched, -5), -1);
  EXPECT_STREQ(untouched, "abc");
}

TEST(PersonalLibraryPrefix, RemovePointsBehindTheFirstOccurrence) {
  const char plain[] = "PersonalLibrary_42";
  const char inner[] = "x_PersonalLibrary_7";
  const char alone[] = "PersonalLibrary_";
  tunora_test::ClearLogs();
  // The result points into the given text, hence the comparison of addresses: 16 for the prefix,
  // and 2 more for the leading "x_".
  EXPECT_EQ(RemovePersonalLibraryPrefix(plain), plain + 16);
  EXPECT_EQ(RemovePersonalLibraryPrefix(inner), inner + 18);
  EXPECT_STREQ(RemovePersonalLibraryPrefix(alone), "");
  EXPECT_TRUE(TakeLogs().empty());

  EXPECT_EQ(RemovePersonalLibraryPrefix("42"), nullptr);
  EXPECT_EQ(TakeLogLines(),
            std::vector<std::string>{"tunora_iphone:N Remove SZ_PERSONAL_LIBRARY_PREFIX failed, szID: [42]"});
  EXPECT_EQ(RemovePersonalLibraryPrefix(nullptr), nullptr);
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"tunora_iphone:N Bad parameter."});
}

}  // namespace

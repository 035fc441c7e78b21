/*
 * Splits text in two ways: StringExplode copies the pieces into a vector and keeps empty ones,
 * while VLIBCStrTokIndex cuts tokens out of the caller's buffer and skips them.
 */
#include <string.h>
#include <unistd.h>

#include "sim_fixture.h"

namespace {

class StringsTest : public SimTest {};

TEST_F(StringsTest, ExplodeKeepsEmptyPieces) {
  struct Case {
    const char* text;
    const char* separator;
    std::vector<std::string> pieces;
  } cases[] = {
      {"12, 7", ", ", {"12", "7"}},
      {"12, , 7", ", ", {"12", "", "7"}},
      {", 12, ", ", ", {"", "12", ""}},
      {"12,7", ", ", {"12,7"}},
      {"", ", ", {""}},
      {"a_VANOSPTR_b, c", "_VANOSPTR_", {"a", "b, c"}},
  };
  for (const Case& c : cases) {
    // Must be gone afterwards, as the pieces replace the old content.
    std::vector<std::string> pieces{"stale"};
    EXPECT_NE(VANOUtils::StringExplode(pieces, c.text, c.separator), 0);
    EXPECT_EQ(pieces, c.pieces) << c.text;
  }
  std::vector<std::string> pieces;
  EXPECT_EQ(VANOUtils::StringExplode(pieces, "abc", ""), 0);
}

TEST_F(StringsTest, StrTokIndexTerminatesInPlace) {
  // An array rather than a literal, since the call writes terminators into it.
  char text[] = "  inetradio_genre  Rock 3";
  char* cursor = text;
  char* token = VLIBCStrTokIndex(&cursor, " ");
  ASSERT_NE(token, nullptr);
  EXPECT_STREQ(token, "inetradio_genre");
  EXPECT_EQ(token, text + 2);
  // One of the two blanks became the terminator of the token; the other is still ahead of the
  // cursor and is skipped by the next call.
  EXPECT_STREQ(cursor, " Rock 3");
  EXPECT_STREQ(VLIBCStrTokIndex(&cursor, " "), "Rock");
  EXPECT_STREQ(VLIBCStrTokIndex(&cursor, " "), "3");
  EXPECT_EQ(VLIBCStrTokIndex(&cursor, " "), nullptr);
  char* none = nullptr;
  EXPECT_EQ(VLIBCStrTokIndex(&none, " "), nullptr);
  EXPECT_EQ(VLIBCStrTokIndex(nullptr, " "), nullptr);
}

}  // namespace

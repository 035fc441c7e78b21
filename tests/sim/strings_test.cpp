#include <crypt.h>
#include <string.h>
#include <unistd.h>

#include <set>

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
    std::vector<std::string> pieces{"stale"};
    EXPECT_NE(VANOUtils::StringExplode(pieces, c.text, c.separator), 0);
    EXPECT_EQ(pieces, c.pieces) << c.text;
  }
  std::vector<std::string> pieces;
  EXPECT_EQ(VANOUtils::StringExplode(pieces, "abc", ""), 0);
}

TEST_F(StringsTest, StrTokIndexTerminatesInPlace) {
  char text[] = "  inetradio_genre  Rock 3";
  char* cursor = text;
  char* token = VLIBCStrTokIndex(&cursor, " ");
  ASSERT_NE(token, nullptr);
  EXPECT_STREQ(token, "inetradio_genre");
  EXPECT_EQ(token, text + 2);
  EXPECT_STREQ(cursor, " Rock 3");
  EXPECT_STREQ(VLIBCStrTokIndex(&cursor, " "), "Rock");
  EXPECT_STREQ(VLIBCStrTokIndex(&cursor, " "), "3");
  EXPECT_EQ(VLIBCStrTokIndex(&cursor, " "), nullptr);
  char* none = nullptr;
  EXPECT_EQ(VLIBCStrTokIndex(&none, " "), nullptr);
  EXPECT_EQ(VLIBCStrTokIndex(nullptr, " "), nullptr);
}

// Two seeds make a salt that the traditional crypt scheme accepts.
TEST_F(StringsTest, SeedLowByteIsASaltCharacter) {
  std::set<int> seen;
  for (long value : {0L, 1L, -1L, 63L, 64L, 12345L, 2147483647L, -2147483647L - 1}) {
    for (long step = 0; step < 100; ++step) {
      int c = VLIBSystemTimeToSeed(value + step) & 0xFF;
      ASSERT_TRUE(c != 0 && strchr("./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", c))
          << c;
      seen.insert(c);
    }
  }
  EXPECT_GT(seen.size(), 48u);
  char salt[3] = {static_cast<char>(VLIBSystemTimeToSeed(7)), static_cast<char>(VLIBSystemTimeToSeed(8)), 0};
  const char* id = crypt("alice1.2.3.4", salt);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(strlen(id), 13u);
}

}  // namespace

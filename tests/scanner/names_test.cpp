// Names from a path, and text as the database keeps it.
#include <gtest/gtest.h>

#include "scanner/nfc_text.h"
#include "scanner/path_names.h"

namespace tunora_test {
namespace {

TEST(PathNames, FolderLevelsAndTrackNumbers) {
  struct Case {
    const char* path;
    const char* artist;
    const char* album;
    const char* title;
    uint32_t track;
  } cases[] = {
      {"Artist/Album/03 - Title.mp3", "Artist", "Album", "Title", 3},
      {"Genre/Artist/Album/12. Title.flac", "Artist", "Album", "Title", 12},
      {"Album/7_Title.ogg", "", "Album", "Title", 7},
      {"Title.mp3", "", "", "Title", 0},
      {"1979.mp3", "", "", "1979", 0},  // a number alone is a title
      {"A/B/.mp3", "A", "B", ".mp3", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    tunora_scanner::PathNames names = tunora_scanner::NamesFromPath(c.path);
    EXPECT_EQ(names.artist, c.artist);
    EXPECT_EQ(names.album, c.album);
    EXPECT_EQ(names.title, c.title);
    EXPECT_EQ(names.track, c.track);
  }
}

TEST(NfcText, ComposesRepairsAndTrims) {
  using tunora_scanner::NfcText;
  EXPECT_EQ(NfcText("Cafe\xCC\x81"), "Caf\xC3\xA9");
  EXPECT_EQ(NfcText("  a\tb\r\nc\x01 "), "a b c");
  EXPECT_EQ(NfcText("a\r\nb\n", true), "a\nb");
  EXPECT_EQ(NfcText("bad \xFF\xC3 end"), "bad \xEF\xBF\xBD\xEF\xBF\xBD end");
  EXPECT_EQ(NfcText(std::string("a\0b", 3)), "ab");
  EXPECT_FALSE(tunora_scanner::IsUtf8("\xFF.mp3"));
  EXPECT_TRUE(tunora_scanner::IsUtf8("Caf\xC3\xA9.mp3"));
}

}  // namespace
}  // namespace tunora_test

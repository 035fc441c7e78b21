// The line rules of M3U playlists that the front end and the stand-in share.
#include "host/m3u_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The entries of a text, made absolute from /lists and folded.
std::vector<std::string> Entries(const std::string& text) {
  std::vector<std::string> entries;
  size_t start = tunora_host::M3uTextStart(text);
  std::string line;
  bool lineFeed;
  while (tunora_host::NextM3uLine(text, start, line, lineFeed)) {
    size_t first, last;
    if (tunora_host::M3uEntrySpan(line, first, last))
      entries.push_back(
          tunora_host::M3uFolded(tunora_host::M3uAbsolute(line.substr(first, last - first + 1), "/lists")));
  }
  return entries;
}

TEST(M3uLines, EntriesAreTheLinesThatAreNeitherBlankNorComments) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> entries;
  } cases[] = {
      {"relative and absolute", "a.mp3\n/abs/b.mp3", {"/lists/a.mp3", "/abs/b.mp3"}},
      {"byte order mark, carriage returns and blanks",
       "\xEF\xBB\xBF#EXTM3U\r\n \t sub/c.mp3 \r\n\r\n",
       {"/lists/sub/c.mp3"}},
      {"comments and blank lines", "# x.mp3\n  #EXTINF:1,y\n\n   \nz.mp3\n", {"/lists/z.mp3"}},
      {"dot segments",
       "../up.mp3\n./here/./x.mp3\n//lib//y.mp3\n",
       {"/up.mp3", "/lists/here/x.mp3", "/lib/y.mp3"}},
      {"above the top", "/../../a.mp3\n", {"/a.mp3"}},
      {"addresses as written", "http://radio.example/a/../b\n", {"http://radio.example/a/../b"}},
      {"a byte order mark inside is text",
       "a.mp3\n\xEF\xBB\xBF"
       "b.mp3",
       {"/lists/a.mp3",
        "/lists/\xEF\xBB\xBF"
        "b.mp3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Entries(c.text), c.entries) << c.name;
}

TEST(M3uLines, AnAddressHasASchemeBeforeAnySlash) {
  struct Case {
    const char* entry;
    bool address;
  } cases[] = {
      {"http://host/stream", true}, {"rtsp://h", true},       {"://host", false},
      {"dir/x://y", false},         {"/abs/http://x", false}, {"plain.mp3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(tunora_host::IsM3uAddress(c.entry), c.address) << c.entry;
}

TEST(M3uLines, TheLastLineNeedsNoLineFeed) {
  std::string text = "a\nb";
  size_t start = 0;
  std::string line;
  bool lineFeed = false;
  ASSERT_TRUE(tunora_host::NextM3uLine(text, start, line, lineFeed));
  EXPECT_EQ(line, "a");
  EXPECT_TRUE(lineFeed);
  ASSERT_TRUE(tunora_host::NextM3uLine(text, start, line, lineFeed));
  EXPECT_EQ(line, "b");
  EXPECT_FALSE(lineFeed);
  EXPECT_FALSE(tunora_host::NextM3uLine(text, start, line, lineFeed));
}

}  // namespace

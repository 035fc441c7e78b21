// The menu tables as a host reads them: the entries the phone's menus must
// offer, in order, with the icon and image of each entry named after its
// picture the way the web front end's image folders name them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tunora_iphone.h"

// Rows hold the four pointers and nothing else.
static_assert(sizeof grzRootMenu == 9 * 4 * sizeof(const char*), "9 rows of 4 pointers");
static_assert(sizeof grzRadioItem == 4 * 4 * sizeof(const char*), "4 rows of 4 pointers");

namespace {

constexpr char kImageFolder[] = "3rdparty/Tunora/images/_1x/";

// What one menu entry must hold: its id, its label key and the file name of
// its picture in the image folder.
struct Entry {
  std::string id;
  std::string labelKey;
  std::string picture;
};

struct Row {
  std::string id, labelKey, icon, image;
  bool operator==(const Row& other) const {
    return id == other.id && labelKey == other.labelKey && icon == other.icon && image == other.image;
  }
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << "{" << row.id << ", " << row.labelKey << ", " << row.icon << ", " << row.image << "}";
}

// Rows as a host reads them: until the first row whose id is null, which
// must be the table's last row and null throughout.
template <size_t N>
std::vector<Row> ReadRows(const char* const (&table)[N][4]) {
  std::vector<Row> rows;
  size_t r = 0;
  for (; r < N && table[r][0] != nullptr; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NE(table[r][c], nullptr) << "row " << r << " column " << c;
    auto text = [&](int c) { return std::string(table[r][c] != nullptr ? table[r][c] : ""); };
    rows.push_back(Row{text(0), text(1), text(2), text(3)});
  }
  EXPECT_EQ(r, N - 1) << "the ending row is the last one";
  for (int c = 0; c < 4; ++c) EXPECT_EQ(table[N - 1][c], nullptr) << "ending row, column " << c;
  return rows;
}

TEST(MenuTables, RootMenuOffersTheWaysIntoTheMusicLibrary) {
  const Entry entries[] = {
      {"musiclib_music_all", "class_music_allmusic", "audio_default_songs.png"},
      {"musiclib_music_file", "class_music_userfile", "icon_folder_96.png"},
      {"musiclib_music_album", "class_music_album", "icon_album_96.png"},
      {"musiclib_music_aa", "class_music_artist", "icon_artist_96.png"},
      {"musiclib_music_ca", "class_music_composer", "icon_composer_96.png"},
      {"musiclib_music_genre", "class_music_genre", "icon_genre_96.png"},
      {"musiclib_random", "random_playlist", "icon_shuffle_96.png"},
      {"musiclib_music_latestalbum", "class_music_latestalbum", "icon_recently_added_96.png"},
  };
  // A root entry's icon is its picture's name behind "icon_" (so the doubled
  // "icon_icon_" of most of them is right), its image the picture itself.
  std::vector<Row> expected;
  for (const Entry& entry : entries)
    expected.push_back(Row{entry.id, entry.labelKey, "icon_" + entry.picture, kImageFolder + entry.picture});
  EXPECT_EQ(ReadRows(grzRootMenu), expected);
}

TEST(MenuTables, RadioMenuOffersTheStationLists) {
  const Entry entries[] = {
      {"inetradio_sc", "player_source_shoutcast", "icon_radio_96.png"},
      {"inetradio_userdefined", "player_source_userdefined", "icon_personal_playlist_96.png"},
      {"inetradio_favorite", "def_radio_station", "icon_favorite_96.png"},
  };
  // Every radio entry shows the one radio icon.
  std::vector<Row> expected;
  for (const Entry& entry : entries)
    expected.push_back(Row{entry.id, entry.labelKey, "icon_inetradio.png", kImageFolder + entry.picture});
  EXPECT_EQ(ReadRows(grzRadioItem), expected);
}

}  // namespace

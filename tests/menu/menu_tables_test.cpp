#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tunora_iphone.h"

// Rows hold the four pointers and nothing else.
static_assert(sizeof grzRootMenu == 9 * 4 * sizeof(const char*), "9 rows of 4 pointers");
static_assert(sizeof grzRadioItem == 4 * 4 * sizeof(const char*), "4 rows of 4 pointers");

namespace {

// Rows as a host reads them: until the first row whose id is null.
template <size_t N>
std::vector<std::vector<std::string>> ReadRows(const char* const (&table)[N][4]) {
  std::vector<std::vector<std::string>> rows;
  for (size_t r = 0; r < N && table[r][0] != nullptr; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < 4; ++c) {
      EXPECT_NE(table[r][c], nullptr) << "row " << r << " column " << c;
      row.push_back(table[r][c] ? table[r][c] : "");
    }
    rows.push_back(row);
  }
  for (int c = 0; c < 4; ++c) EXPECT_EQ(table[N - 1][c], nullptr) << "ending row, column " << c;
  return rows;
}

TEST(MenuTables, RootMenu) {
  const std::vector<std::vector<std::string>> expected = {
      {"musiclib_music_all", "class_music_allmusic", "icon_audio_default_songs.png",
       "3rdparty/Tunora/images/_1x/audio_default_songs.png"},
      {"musiclib_music_file", "class_music_userfile", "icon_icon_folder_96.png",
       "3rdparty/Tunora/images/_1x/icon_folder_96.png"},
      {"musiclib_music_album", "class_music_album", "icon_icon_album_96.png",
       "3rdparty/Tunora/images/_1x/icon_album_96.png"},
      {"musiclib_music_aa", "class_music_artist", "icon_icon_artist_96.png",
       "3rdparty/Tunora/images/_1x/icon_artist_96.png"},
      {"musiclib_music_ca", "class_music_composer", "icon_icon_composer_96.png",
       "3rdparty/Tunora/images/_1x/icon_composer_96.png"},
      {"musiclib_music_genre", "class_music_genre", "icon_icon_genre_96.png",
       "3rdparty/Tunora/images/_1x/icon_genre_96.png"},
      {"musiclib_random", "random_playlist", "icon_icon_shuffle_96.png",
       "3rdparty/Tunora/images/_1x/icon_shuffle_96.png"},
      {"musiclib_music_latestalbum", "class_music_latestalbum", "icon_icon_recently_added_96.png",
       "3rdparty/Tunora/images/_1x/icon_recently_added_96.png"},
  };
  EXPECT_EQ(ReadRows(grzRootMenu), expected);
}

TEST(MenuTables, RadioMenu) {
  const std::vector<std::vector<std::string>> expected = {
      {"inetradio_sc", "player_source_shoutcast", "icon_inetradio.png",
       "3rdparty/Tunora/images/_1x/icon_radio_96.png"},
      {"inetradio_userdefined", "player_source_userdefined", "icon_inetradio.png",
       "3rdparty/Tunora/images/_1x/icon_personal_playlist_96.png"},
      {"inetradio_favorite", "def_radio_station", "icon_inetradio.png",
       "3rdparty/Tunora/images/_1x/icon_favorite_96.png"},
  };
  EXPECT_EQ(ReadRows(grzRadioItem), expected);
}

}  // namespace

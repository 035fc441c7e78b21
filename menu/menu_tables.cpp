// The rows the host builds the mobile root menu and radio menu from.
#include "tunora_iphone.h"

namespace {
// The three radio rows share one icon.
constexpr char kRadioIcon[] = "icon_inetradio.png";
}  // namespace

extern "C" {

// Eight menu rows and a closing row of nulls, so a reader can stop at the first null instead of
// knowing the count. Within a row only the position tells the strings apart: item id, second key,
// icon file name, image path. The bound 9 includes the closing row, so a new entry needs it raised
// or the initialiser no longer compiles.
const char* const grzRootMenu[9][4] = {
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
    {nullptr, nullptr, nullptr, nullptr},
};

// Same column order and closing null row as grzRootMenu. The ids inetradio_userdefined and
// inetradio_favorite are spelled like the list types FetchStations matches.
const char* const grzRadioItem[4][4] = {
    {"inetradio_sc", "player_source_shoutcast", kRadioIcon, "3rdparty/Tunora/images/_1x/icon_radio_96.png"},
    {"inetradio_userdefined", "player_source_userdefined", kRadioIcon,
     "3rdparty/Tunora/images/_1x/icon_personal_playlist_96.png"},
    {"inetradio_favorite", "def_radio_station", kRadioIcon,
     "3rdparty/Tunora/images/_1x/icon_favorite_96.png"},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"

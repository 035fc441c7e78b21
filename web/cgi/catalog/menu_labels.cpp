#include "web/cgi/catalog/menu_labels.h"

namespace tunora_web {
namespace {

struct Label {
  const char* key;
  const char* text;
};

const Label kLabels[] = {
    {"class_music_allmusic", "All songs"},
    {"class_music_userfile", "Folders"},
    {"class_music_album", "Albums"},
    {"class_music_artist", "Artists"},
    {"class_music_composer", "Composers"},
    {"class_music_genre", "Genres"},
    {"random_playlist", "Random mix"},
    {"class_music_latestalbum", "Latest albums"},
    {"player_source_shoutcast", "SHOUTcast genres"},
    {"player_source_userdefined", "My stations"},
    {"def_radio_station", "Favorite stations"},
};

}  // namespace

std::string MenuLabel(const std::string& key) {
  for (const Label& label : kLabels)
    if (key == label.key) return label.text;
  return key;
}

}  // namespace tunora_web

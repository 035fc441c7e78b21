// Operations of the music application's library services that this library
// calls. Free functions have C linkage so that they bind by name to the
// appliance's libraries; the class members are the C++ members they are.
#ifndef TUNORA_PLATFORM_MUSIC_LIBRARY_H
#define TUNORA_PLATFORM_MUSIC_LIBRARY_H

#include <sys/types.h>

#include <string>

#include "playlist_rec.h"

namespace Json {
class Value;
}

enum _tag_VANO_AUDIORADIO_TYPE_ {
  VANO_AUDIORADIO_USERDEFINED = 1,
  VANO_AUDIORADIO_FAVORITE = 2,
};

// Kind code of a playlist registered in a personal library.
#define VANO_PERSONAL_LIBRARY_PLAYLIST 3

extern "C" {

// Music database: records of the listed songs, in any order; 0 on success.
int VANOMusicListGetByID(const char* library, uid_t userId, _PLAYLIST_REC** list, const char* idList);

// Playlists.
int VANOPlaylistPathGet(const char* kind, uid_t userId, int playlistId, char* buffer, int size);
_PLAYLIST_REC* VANOPlaylistParseByPath(uid_t userId, const char* path, int flags, int* count, int first,
                                       int limit, const char* filter, int resolve);
void VANOPlaylistRecFree(_PLAYLIST_REC* list);
int VANOWriteMusicPlaylist(_PLAYLIST_REC* entries, const char* path);
int VANOPlaylistDBSave(_PLAYLIST_REC* record);
int PersonalLibraryInfoDBSave(int kind, _PLAYLIST_REC* record, uid_t userId);
int IsPersonalLibEnabled(const char* userName);

// Internet radio: fill a station list {"stations": [{url, name, bitrate}]}.
int VANOAudioRadioGetShoutcastListByGenre(const char* genre, Json::Value& stations, int flags);
int VANOAudioRadioGetList(_tag_VANO_AUDIORADIO_TYPE_ type, Json::Value& stations);

}  // extern "C"

class AudioFile {
 public:
  static bool GetPersonalLibraryFolderPath(const char* userName, char* buffer, int size);
};

class AudioUsers {
 public:
  static int InitUserPermission();
  static int GetUserPermission(const std::string& userName);
};

#endif

// The endpoints of the REST API by name, each either filling the answer's
// tree or answering with media.
#ifndef TUNORA_WEB_REST_ENDPOINTS_H
#define TUNORA_WEB_REST_ENDPOINTS_H

#include <string>

#include "web/cgi/subsonic/rest_call.h"
#include "web/cgi/subsonic/rest_media_answer.h"
#include "web/cgi/subsonic/rest_node.h"

namespace tunora_web {

using TreeEndpoint = void (*)(const RestCall& call, RestNode& response);
using MediaEndpoint = MediaAnswer (*)(const RestCall& call);

struct RestEndpoint {
  const char* name;
  bool open;  // answers without credentials
  TreeEndpoint tree;
  MediaEndpoint media;
};

// The endpoint of that name ("ping"; ".view" already taken off), or nothing.
const RestEndpoint* FindRestEndpoint(const std::string& name);

// System and the user (rest_system.cpp).
void Ping(const RestCall& call, RestNode& response);
void GetLicense(const RestCall& call, RestNode& response);
void GetOpenSubsonicExtensions(const RestCall& call, RestNode& response);
void GetMusicFolders(const RestCall& call, RestNode& response);
void GetUser(const RestCall& call, RestNode& response);
void GetInternetRadioStations(const RestCall& call, RestNode& response);

// The music folder's scan (rest_scan.cpp).
void GetScanStatus(const RestCall& call, RestNode& response);
void StartScan(const RestCall& call, RestNode& response);

// Browsing (rest_browse.cpp).
void GetIndexes(const RestCall& call, RestNode& response);
void GetMusicDirectory(const RestCall& call, RestNode& response);
void GetGenres(const RestCall& call, RestNode& response);
void GetArtists(const RestCall& call, RestNode& response);
void GetArtist(const RestCall& call, RestNode& response);
void GetAlbum(const RestCall& call, RestNode& response);
void GetSong(const RestCall& call, RestNode& response);

// Lists and search (rest_lists.cpp).
void GetAlbumList2(const RestCall& call, RestNode& response);
void GetRandomSongs(const RestCall& call, RestNode& response);
void Search3(const RestCall& call, RestNode& response);
void GetStarred2(const RestCall& call, RestNode& response);

// Playlists (rest_playlists.cpp).
void GetPlaylists(const RestCall& call, RestNode& response);
void GetPlaylist(const RestCall& call, RestNode& response);
void CreatePlaylist(const RestCall& call, RestNode& response);
void UpdatePlaylist(const RestCall& call, RestNode& response);
void DeletePlaylist(const RestCall& call, RestNode& response);

// Stars, ratings, plays (rest_annotations.cpp).
void Star(const RestCall& call, RestNode& response);
void Unstar(const RestCall& call, RestNode& response);
void SetRating(const RestCall& call, RestNode& response);
void Scrobble(const RestCall& call, RestNode& response);

// The queue kept for every device (rest_play_queue.cpp).
void SavePlayQueue(const RestCall& call, RestNode& response);
void GetPlayQueue(const RestCall& call, RestNode& response);

// Media (rest_media.cpp) and lyrics.
MediaAnswer Stream(const RestCall& call);
MediaAnswer Download(const RestCall& call);
MediaAnswer GetCoverArt(const RestCall& call);
void GetLyricsBySongId(const RestCall& call, RestNode& response);

}  // namespace tunora_web

#endif

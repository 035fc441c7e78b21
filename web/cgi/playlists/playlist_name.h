// What a playlist may be called. The name becomes a file name in a playlist
// folder that users also see over the file share, and a label on the page:
// creation and rename refuse the same names, and the listing leaves out
// files whose names would be refused. A plain, visible name only, compared
// with the names taken in its normalised form.
#ifndef TUNORA_WEB_PLAYLIST_NAME_H
#define TUNORA_WEB_PLAYLIST_NAME_H

#include <string>

namespace tunora_web {

// 400 with the reason for a name that cannot be shown, stored or played
// back safely.
void CheckPlaylistName(const std::string& name);

// The name as playlists are named and compared: Unicode's composed form
// (NFC), without white space around it, so that "Café" typed on one phone
// (decomposed) and on another (composed) is one name, and "Mix " is "Mix".
// Text that is not valid UTF-8 comes back as it is, for CheckPlaylistName
// to refuse.
std::string NormalisedPlaylistName(const std::string& name);

}  // namespace tunora_web

#endif

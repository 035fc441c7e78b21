// A playlist file's entries as the music library parses them, from the very
// bytes that were read through the file's checked descriptor.
//
// The music library parses a playlist by path, and the playlist folders are
// open to every local user: a name parsed there could be swapped for a link
// to any file the programs may read (the session file among them) between
// the check and the parse. So the library never gets the file's name: it
// parses a copy of the text in memory, by /proc/self/fd, and every entry it
// gives back is held against the lines of that text.
#ifndef TUNORA_WEB_PLAYLIST_TEXT_H
#define TUNORA_WEB_PLAYLIST_TEXT_H

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/playlist_rec.h"

namespace tunora_web {

// A playlist's entries as the music library parses them, in file order.
using PlaylistEntries = std::vector<std::unique_ptr<_PLAYLIST_REC>>;

enum class EntryCheck {
  // Each line that names an entry gives back exactly that entry, in order:
  // what a rewrite needs, or entries would be lost.
  kWhole,
  // Every entry given back is one of the text's, in order; the library may
  // leave some out (what a listing can live with).
  kSome,
};

// The entries of text, a playlist file of the folder at folderPath (its
// relative entries name files from there), parsed for userId; resolve fills
// in the songs the music database knows. Nothing when the library fails or
// its list does not pass check.
std::optional<PlaylistEntries> ParsePlaylistText(uid_t userId, const std::string& text,
                                                 const std::string& folderPath, bool resolve,
                                                 EntryCheck check);

}  // namespace tunora_web

#endif

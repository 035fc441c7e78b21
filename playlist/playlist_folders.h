// Where playlists live: a "playlists" folder directly below a base folder.
//
// The bases are the shared music folder (the target of /var/services/music),
// a user's personal library folder when the personal library is enabled for
// the user, and the user's preference folder otherwise. Every base, folder
// and file path is held in a buffer of kPathBufferSize bytes; longer texts
// are cut.
#ifndef TUNORA_PLAYLIST_PLAYLIST_FOLDERS_H
#define TUNORA_PLAYLIST_PLAYLIST_FOLDERS_H

#include <stddef.h>
#include <sys/types.h>

namespace tunora {

constexpr size_t kPathBufferSize = 4096;
constexpr char kPlaylistFolderName[] = "playlists";
constexpr char kSharedMusicLink[] = "/var/services/music";
// Group of every playlist folder this library creates, shared or personal.
constexpr gid_t kPlaylistFolderGroup = 100;

// The shared base: the link's target text, unresolved.
bool GetSharedMusicFolder(char* base /* kPathBufferSize */);

// The user's own base. *personalLibrary tells which one it is: true for the
// personal library folder, false for the preference folder.
bool GetPersonalPlaylistBase(const char* userName, char* base /* kPathBufferSize */, bool* personalLibrary);

// Makes sure the playlist folder exists. A missing one is created as the
// superuser with mode 0777, owned by userId and the playlist group; only the
// last component is created. Anything already there counts as the folder.
// Fails when what the path names right after the creation is not the folder
// made (a link swapped in is never followed).
bool EnsurePlaylistFolder(const char* folder, uid_t userId);

// "<base>/playlists"
void FormatPlaylistFolder(char* out, size_t size, const char* base);

// "<base>/playlists/<name>.m3u"; the name goes in unchanged. False when the
// path was cut to fit.
bool FormatPlaylistFile(char* out, size_t size, const char* base, const char* name);

}  // namespace tunora

#endif

// The playlists of a user as the web front end edits them: the .m3u files
// of the playlist folders (the shared one, the personal library's and the
// preference folder's), read and written through the music library.
//
// A playlist is named to the page by an opaque value, "shared/NAME",
// "library/OWNER/NAME" or "preference/OWNER/NAME": which folder, whose, and
// the file name without ".m3u". The owner is in the value so that another
// user's personal playlist is refused (403) rather than looked up in the
// asking user's folder.
#ifndef TUNORA_WEB_PLAYLIST_FILES_H
#define TUNORA_WEB_PLAYLIST_FILES_H

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/plain_file.h"
#include "web/cgi/playlists/playlist_creators.h"
#include "web/cgi/playlists/playlist_edit_lock.h"
#include "web/cgi/playlists/playlist_numbers.h"
#include "web/cgi/playlists/playlist_text.h"

namespace tunora_web {

// Which playlist folder: the shared music folder's, the personal library's,
// or the user's preference folder's (personal playlists of a user without a
// personal library, and those the library finds by name).
enum class PlaylistPlace { kShared, kLibrary, kPreference };

struct PlaylistId {
  PlaylistPlace place = PlaylistPlace::kShared;
  std::string owner;  // empty for a shared playlist
  std::string name;   // the file name without ".m3u"

  bool shared() const { return place == PlaylistPlace::kShared; }
  std::string Value() const;
};

// The id a value names, or nothing when it is not of the three forms.
std::optional<PlaylistId> ParsePlaylistValue(const std::string& value);

// Most entries a playlist may reach through the web front end.
constexpr size_t kMaxPlaylistEntries = 5000;

// The id of the playlist file at path (as creation reports it), or nothing
// when path lies in none of the user's playlist folders.
std::optional<PlaylistId> PlaylistIdOfPath(const std::string& user, const std::string& path);

struct PlaylistSummary {
  PlaylistId id;
  size_t count = 0;
};

// The user's personal playlists, then the shared ones, each by name. Files
// whose names the front end would refuse, links, other non-files and files
// that do not pass PlaylistFile's checks are left out.
std::vector<PlaylistSummary> ListPlaylists(const std::string& user);

// The name a new playlist of the user gets when wanted is asked for: wanted
// normalised (playlist_name.h), numbered as the library numbers ("Mix",
// "Mix(1)", ...) past every name of the folder that compares the same, so
// the library is never asked for a name that only looks new. 400 for a name
// CheckPlaylistName refuses.
std::string PlaylistNameToCreate(const std::string& user, bool shared, const std::string& wanted);

// One playlist of the user's folders, its folder held open, so every later
// step works on that folder even if a path on the way is swapped. The file
// is opened by that folder's descriptor and only as a plain file of one
// link (host/plain_file.h) of the programs' account, root or, in a personal
// folder, its user; the music library parses what was read through it.
class PlaylistFile {
 public:
  // 400 for a malformed value or one naming no playlist, 403 for another
  // user's personal playlist. administrator: whether the user is one, who
  // may rename and delete every shared playlist.
  PlaylistFile(const std::string& user, const std::string& value, bool administrator = false);
  PlaylistFile(const PlaylistFile&) = delete;
  PlaylistFile& operator=(const PlaylistFile&) = delete;
  ~PlaylistFile();

  const PlaylistId& id() const { return id_; }

  // Entries with the songs the music database knows filled in (for
  // listing). 503 when the file cannot be read as a playlist. status, when
  // given, receives the file's as it was read.
  PlaylistEntries ReadResolved(struct stat* status = nullptr) const;

  // Holds the folder's edit lock (playlist_edit_lock.h) until the object
  // goes: edits of one folder run one at a time, each reading the file it
  // then replaces. 503 when another edit keeps the lock for long; 400 when
  // the playlist went meanwhile. Taking it again changes nothing.
  void LockForEdit();

  // Records the user as the creator of this new shared playlist
  // (playlist_creators.h); nothing for a personal one. Under the lock.
  void RecordCreator();

  // The entries as the file has them, for rewriting. 503 when the music
  // library does not give back every entry of the file (nothing then gets
  // rewritten, so nothing is lost).
  PlaylistEntries ReadForEdit();

  // Replaces the file read by ReadForEdit whole: a new file written by the
  // music library beside it, then renamed over it, so a reader sees the old
  // or the new playlist, never part of one; 503 when the name no longer
  // holds the file that was read. Registers it with the music database as
  // creation does.
  void Write(PlaylistEntries& entries);

  // Whether the user may remove, replace or move the entries of this
  // playlist, rename it or delete it: every personal playlist of the user, a
  // shared one only for its creator or an administrator (anyone may add).
  bool MayRemove() const;
  // 403 unless MayRemove; for a change that takes or moves entries.
  void RequireMayRemoveEntries() const;

  // The same playlist under another name in its folder, the name
  // normalised first; 400 when a playlist of the folder has a name that
  // compares the same. A shared playlist is renamed and deleted only by its
  // creator or an administrator (403 for anyone else). Its lasting number
  // (playlist_numbers.h) goes with it, or goes with the deletion.
  void Rename(const std::string& newName);

  void Delete();

 private:
  std::string FileName() const { return id_.name + ".m3u"; }
  std::string Path() const { return folder_ + "/" + FileName(); }
  PlaylistEntries Read(bool resolve, EntryCheck check, struct stat* status) const;
  // The shared playlists' creators when this one is shared and the user may
  // rename or delete it; 403 when the user may not.
  std::optional<PlaylistCreators> RequireMayRemove() const;
  void Register(int fd) const;
  void ChangeNumbers(const std::function<void(PlaylistNumbers&)>& change) const;

  std::string user_;
  bool administrator_;
  uid_t userId_;
  PlaylistId id_;
  std::string folder_;
  int folderFd_ = -1;
  tunora_host::OwnerRule owners_ = tunora_host::OwnerRule::Own();
  std::unique_ptr<PlaylistEditLock> lock_;
  // The file ReadForEdit read, as it was then.
  std::optional<struct stat> read_;
};

}  // namespace tunora_web

#endif

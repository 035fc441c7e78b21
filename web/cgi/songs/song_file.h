// The one way a program reaches a song's bytes. A media id becomes a file
// only when the music database resolves it, by id, as a song of the
// session user's own libraries (the shared one, or that user's personal
// one), and the file opens without following a link, is a regular file and
// lies inside that library's folder once every link on its way is resolved.
// Playlist entries name files by path, and users write playlists over the
// file share: an entry that is not such a song is "not available".
#ifndef TUNORA_WEB_SONG_FILE_H
#define TUNORA_WEB_SONG_FILE_H

#include <stdint.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/playlist_rec.h"

namespace tunora_web {

enum class SongLibrary { kShared, kPersonal };

// An open song file; the descriptor is closed with the object. Every later
// read goes through the descriptor, so no path is opened twice.
class SongFile {
 public:
  SongFile(std::unique_ptr<_PLAYLIST_REC> record, SongLibrary library, int fd, int64_t size);
  SongFile(SongFile&& other) noexcept;
  SongFile(const SongFile&) = delete;
  SongFile& operator=(const SongFile&) = delete;
  SongFile& operator=(SongFile&&) = delete;
  ~SongFile();

  // The music database's record of the song.
  const _PLAYLIST_REC& record() const { return *record_; }
  SongLibrary library() const { return library_; }
  int fd() const { return fd_; }
  int64_t size() const { return size_; }
  // The id that names the song in its own library: "7", "PersonalLibrary_7".
  std::string SongId() const;
  // "/proc/self/fd/N": this open file for calls that take a path (the
  // library's seek), so they read the file that was checked.
  std::string DescriptorPath() const;

 private:
  std::unique_ptr<_PLAYLIST_REC> record_;
  SongLibrary library_;
  int fd_;
  int64_t size_;
};

// The song file behind id for user, or nothing when it is not available:
// a malformed id, a station, an id the user's libraries do not hold, a
// playlist entry that is no song of them, a file that is missing, a link,
// not a regular file or outside its library's folder.
std::optional<SongFile> OpenSongFile(const std::string& user, const std::string& id);

// The same for a record the library has already resolved from id (the
// queue resolves its whole list in one call).
std::optional<SongFile> OpenSongFile(const std::string& user, const std::string& id,
                                     const _PLAYLIST_REC& record);

// The same for an entry of a playlist file as the music library parses it
// (with the songs the database knows filled in): browse lists a playlist's
// entries without an id of their own.
std::optional<SongFile> OpenPlaylistEntry(const std::string& user, const _PLAYLIST_REC& entry);

// For the programs that answer with a song's bytes: 400 for a malformed id
// or a station, 404 when the song is not available.
SongFile OpenPlayableSong(const std::string& user, const std::string& id);

}  // namespace tunora_web

#endif

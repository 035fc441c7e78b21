// A lasting number for each playlist, for the music apps: they keep a
// playlist's id between syncs, and the page's value of a playlist (its folder,
// owner and name) changes with a rename. Kept in the front end's state folder
// as "playlist-numbers": a first line "next N", then a line "N<TAB>VALUE" for
// each playlist given one; replaced whole (host/file_replacement.h) under the
// lock file "playlist-numbers.lock", so that two calls never hand out one
// number twice. A number is never given again, even once its playlist is gone.
//
// A rename or deletion through the front end carries the number along or
// drops it; one made over the file share is a new playlist to the apps.
#ifndef TUNORA_WEB_PLAYLIST_NUMBERS_H
#define TUNORA_WEB_PLAYLIST_NUMBERS_H

#include <stdint.h>

#include <map>
#include <optional>
#include <string>

namespace tunora_web {

class PlaylistNumbers {
 public:
  // The record, locked until the object goes; 503 when the state folder, the
  // file or its lock cannot be used (logged).
  static PlaylistNumbers Open();
  PlaylistNumbers(PlaylistNumbers&& other) noexcept;
  PlaylistNumbers(const PlaylistNumbers&) = delete;
  PlaylistNumbers& operator=(const PlaylistNumbers&) = delete;
  ~PlaylistNumbers();

  // value's number, a new one when it has none yet (kept at Save).
  uint64_t NumberOf(const std::string& value);
  // The value of the playlist that has number, if any.
  std::optional<std::string> ValueOf(uint64_t number) const;
  // oldValue's number, if any, becomes newValue's.
  void Move(const std::string& oldValue, const std::string& newValue);
  void Forget(const std::string& value);

  // Replaces the file when anything changed; 503 when it cannot.
  void Save();

 private:
  explicit PlaylistNumbers(int lockFd) : lockFd_(lockFd) {}

  int lockFd_;
  uint64_t next_ = 1;
  std::map<std::string, uint64_t> numbers_;  // value -> number
  bool changed_ = false;
};

}  // namespace tunora_web

#endif

// Who made each shared playlist, so that only its creator or an
// administrator may rename or delete it. Kept in the front end's state
// folder as "shared-playlist-creators", a line "USER<TAB>NAME" for each
// shared playlist made through the front end (names hold no control
// characters), read whole and replaced whole (host/file_replacement.h).
// Callers hold the shared folder's edit lock, so changes never cross.
//
// A shared playlist without a line (made over the file share, or before
// creators were kept) has no creator: only an administrator may rename or
// delete it, as one cannot tell whose it is.
#ifndef TUNORA_WEB_PLAYLIST_CREATORS_H
#define TUNORA_WEB_PLAYLIST_CREATORS_H

#include <map>
#include <optional>
#include <string>

namespace tunora_web {

class PlaylistCreators {
 public:
  // The record as it is now; 503 when the state folder or the file cannot
  // be used (logged).
  static PlaylistCreators Load();

  std::optional<std::string> CreatorOf(const std::string& name) const;
  // Whether user may rename or delete the shared playlist name, or take out
  // and move its songs: its creator or an administrator.
  bool Allows(const std::string& name, const std::string& user, bool administrator) const {
    return administrator || CreatorOf(name) == user;
  }
  void Set(const std::string& name, const std::string& user);
  void Forget(const std::string& name);
  // The creator of oldName, if any, becomes newName's.
  void Move(const std::string& oldName, const std::string& newName);

  // Replaces the file with what this object holds; 503 when it cannot.
  void Save() const;

 private:
  std::map<std::string, std::string> creators_;  // name -> user
};

}  // namespace tunora_web

#endif

#include "web/cgi/playlists/playlist_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "platform/music_library.h"
#include "platform/system_sdk.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/frame/privileges.h"
#include "web/cgi/playlists/playlist_name.h"

namespace tunora_web {
namespace {

// The shared music folder is the target of this link, as the library reads it.
constexpr char kSharedMusicLink[] = "/var/services/music";
constexpr char kFolderName[] = "playlists";
constexpr char kSuffix[] = ".m3u";
constexpr size_t kSuffixSize = sizeof kSuffix - 1;
constexpr char kTempPrefix[] = ".tunora-edit-";
constexpr size_t kPathSize = 4096;
constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
// How long an edit waits for another edit of the same folder.
constexpr int kLockTries = 500;
constexpr useconds_t kLockPause = 20 * 1000;

bool IsPlaylistName(const std::string& name) {
  try {
    CheckPlaylistName(name);
    return true;
  } catch (const HttpError&) {
    return false;
  }
}

struct Folder {
  PlaylistPlace place;
  std::string path;
};

const char* PlaceName(PlaylistPlace place) {
  switch (place) {
    case PlaylistPlace::kShared:
      return "shared";
    case PlaylistPlace::kLibrary:
      return "library";
    case PlaylistPlace::kPreference:
      return "preference";
  }
  return "";
}

std::vector<std::string> SplitAtSlashes(const std::string& text) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t slash = text.find('/', start);
    parts.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

// The playlist folders of user as the library finds their bases: the
// personal library's when it is enabled, the preference folder's (where the
// library also looks for personal playlists by name), and the shared one.
std::vector<Folder> FoldersOf(const std::string& user) {
  std::vector<Folder> folders;
  char base[kPathSize];
  if (IsPersonalLibEnabled(user.c_str()) != 0) {
    memset(base, 0, sizeof base);
    if (AudioFile::GetPersonalLibraryFolderPath(user.c_str(), base, static_cast<int>(sizeof base))) {
      base[sizeof base - 1] = '\0';
      folders.push_back({PlaylistPlace::kLibrary, std::string(base) + "/" + kFolderName});
    }
  }
  memset(base, 0, sizeof base);
  if (VANOUserPreferenceDirGet(user.c_str(), base, static_cast<int>(sizeof base - 1)) == 0) {
    std::string path = std::string(base) + "/" + kFolderName;
    if (folders.empty() || folders.front().path != path)
      folders.push_back({PlaylistPlace::kPreference, path});
  }
  memset(base, 0, sizeof base);
  ssize_t length = readlink(kSharedMusicLink, base, sizeof base - 1);
  if (length > 0) folders.push_back({PlaylistPlace::kShared, std::string(base, length) + "/" + kFolderName});
  return folders;
}

// The folder itself, never a link put in its place.
int OpenFolder(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool IsPlaylistFileAt(int folderFd, const std::string& fileName) {
  struct stat status;
  return fstatat(folderFd, fileName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
}

// The music library's list, copied record by record and released whole.
PlaylistEntries Parse(uid_t userId, const std::string& path, bool resolve) {
  int count = 0;
  _PLAYLIST_REC* list = VANOPlaylistParseByPath(userId, path.c_str(), 0, &count, 0, 0, "*", resolve ? 1 : 0);
  PlaylistEntries entries;
  for (const _PLAYLIST_REC* record = list; record != nullptr; record = record->pNext) {
    entries.push_back(std::make_unique<_PLAYLIST_REC>(*record));
    entries.back()->pNext = nullptr;
  }
  if (list != nullptr) VANOPlaylistRecFree(list);
  return entries;
}

// The lines of an M3U text that name entries: neither blank nor comments.
// The music library's parser must give back as many before a rewrite.
size_t EntryLines(const std::string& text) {
  size_t count = 0;
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t first = text.find_first_not_of(" \t\r", start);
    if (first < end && text[first] != '#') ++count;
    start = end + 1;
  }
  return count;
}

bool ReadText(int folderFd, const std::string& fileName, std::string& text) {
  int fd = openat(folderFd, fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status;
  bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            static_cast<size_t>(status.st_size) <= kMaxFileBytes;
  text.clear();
  char chunk[65536];
  while (ok) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    text.append(chunk, static_cast<size_t>(got));
    ok = text.size() <= kMaxFileBytes;
  }
  close(fd);
  return ok;
}

std::string TempName() {
  unsigned char bytes[8];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    throw std::runtime_error("no random bytes from the kernel");
  std::string name = kTempPrefix;
  char hex[3];
  for (unsigned char byte : bytes) {
    snprintf(hex, sizeof hex, "%02x", byte);
    name += hex;
  }
  return name + ".tmp";
}

// Edits take the folder's lock, so a temporary file found while holding it
// is what a killed edit left behind.
void RemoveLeftovers(int folderFd) {
  int fd = dup(folderFd);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return;
  }
  std::vector<std::string> leftovers;
  while (struct dirent* entry = readdir(dir))
    if (strncmp(entry->d_name, kTempPrefix, sizeof kTempPrefix - 1) == 0) leftovers.push_back(entry->d_name);
  closedir(dir);
  for (const std::string& name : leftovers) unlinkat(folderFd, name.c_str(), 0);
}

// The new file keeps the old one's mode, owner and group, so those who could
// edit it over the file share still can. When the owner cannot be kept, the
// owner's rights go to everyone instead.
// The mode goes first: once given away, the file is no longer ours to change.
void KeepAccess(int fd, const struct stat& old) {
  mode_t mode = old.st_mode & 0777;
  fchmod(fd, mode);
  if ((old.st_uid != geteuid() || old.st_gid != getegid()) && !GiveFileTo(fd, old.st_uid, old.st_gid))
    fchmod(fd, mode | ((mode & 0600) >> 3) | ((mode & 0600) >> 6));
}

void CopyText(char* field, size_t size, const std::string& text) {
  snprintf(field, size, "%s", text.c_str());
}

}  // namespace

std::string PlaylistId::Value() const {
  if (place == PlaylistPlace::kShared) return std::string(PlaceName(place)) + "/" + name;
  return std::string(PlaceName(place)) + "/" + owner + "/" + name;
}

std::optional<PlaylistId> ParsePlaylistValue(const std::string& value) {
  std::vector<std::string> parts = SplitAtSlashes(value);
  PlaylistId id;
  if (parts.size() == 2 && parts[0] == "shared") {
    id.place = PlaylistPlace::kShared;
  } else if (parts.size() == 3 && (parts[0] == "library" || parts[0] == "preference") && !parts[1].empty()) {
    id.place = parts[0] == "library" ? PlaylistPlace::kLibrary : PlaylistPlace::kPreference;
    id.owner = parts[1];
  } else {
    return std::nullopt;
  }
  id.name = parts.back();
  if (!IsPlaylistName(id.name)) return std::nullopt;
  return id;
}

std::optional<PlaylistId> PlaylistIdOfPath(const std::string& user, const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || path.size() - slash - 1 <= kSuffixSize ||
      path.compare(path.size() - kSuffixSize, kSuffixSize, kSuffix) != 0)
    return std::nullopt;
  for (const Folder& folder : FoldersOf(user)) {
    if (path.compare(0, slash, folder.path) != 0 || folder.path.size() != slash) continue;
    PlaylistId id;
    id.place = folder.place;
    id.owner = folder.place == PlaylistPlace::kShared ? "" : user;
    id.name = path.substr(slash + 1, path.size() - slash - 1 - kSuffixSize);
    return id;
  }
  return std::nullopt;
}

std::vector<PlaylistSummary> ListPlaylists(const std::string& user) {
  uid_t userId = GetUserIdFromName(user.c_str());
  std::vector<PlaylistSummary> playlists;
  for (const Folder& folder : FoldersOf(user)) {
    int fd = OpenFolder(folder.path);
    if (fd < 0) continue;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
      close(fd);
      continue;
    }
    while (struct dirent* entry = readdir(dir)) {
      std::string fileName = entry->d_name;
      if (fileName.size() <= kSuffixSize ||
          fileName.compare(fileName.size() - kSuffixSize, kSuffixSize, kSuffix) != 0)
        continue;
      PlaylistSummary summary;
      summary.id.place = folder.place;
      summary.id.owner = folder.place == PlaylistPlace::kShared ? "" : user;
      summary.id.name = fileName.substr(0, fileName.size() - kSuffixSize);
      if (!IsPlaylistName(summary.id.name) || !IsPlaylistFileAt(dirfd(dir), fileName)) continue;
      summary.count = Parse(userId, folder.path + "/" + fileName, false).size();
      playlists.push_back(summary);
    }
    closedir(dir);
  }
  auto key = [](const PlaylistSummary& summary) {
    std::string lower = summary.id.name;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return std::make_tuple(summary.id.shared(), lower, summary.id.name, static_cast<int>(summary.id.place));
  };
  std::sort(playlists.begin(), playlists.end(),
            [&](const PlaylistSummary& a, const PlaylistSummary& b) { return key(a) < key(b); });
  return playlists;
}

PlaylistFile::PlaylistFile(const std::string& user, const std::string& value) : user_(user) {
  std::optional<PlaylistId> id = ParsePlaylistValue(value);
  if (!id) throw HttpError(400, "There is no such playlist.");
  if (!id->shared() && id->owner != user) throw HttpError(403, "This playlist belongs to another user.");
  id_ = *id;
  for (const Folder& folder : FoldersOf(user))
    if (folder.place == id_.place) folder_ = folder.path;
  if (!folder_.empty()) folderFd_ = OpenFolder(folder_);
  if (folderFd_ < 0 || !IsPlaylistFileAt(folderFd_, FileName())) {
    if (folderFd_ >= 0) close(folderFd_);
    throw HttpError(400, "There is no such playlist.");
  }
  userId_ = GetUserIdFromName(user.c_str());
}

PlaylistFile::~PlaylistFile() {
  // Closing the folder's descriptor also gives up its lock.
  if (folderFd_ >= 0) close(folderFd_);
}

PlaylistEntries PlaylistFile::ReadResolved() const { return Parse(userId_, Path(), true); }

void PlaylistFile::LockForEdit() {
  for (int tries = 0; flock(folderFd_, LOCK_EX | LOCK_NB) != 0; ++tries) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || tries >= kLockTries)
      throw HttpError(503, "The playlist is being changed; try again.");
    usleep(kLockPause);
  }
  locked_ = true;
  RemoveLeftovers(folderFd_);
  if (!IsPlaylistFileAt(folderFd_, FileName())) throw HttpError(400, "There is no such playlist.");
}

PlaylistEntries PlaylistFile::ReadForEdit() const {
  std::string text;
  if (!ReadText(folderFd_, FileName(), text)) throw HttpError(503, "The playlist cannot be read.");
  PlaylistEntries entries = Parse(userId_, Path(), false);
  if (entries.size() != EntryLines(text))
    throw HttpError(503,
                    "The playlist holds entries the music library cannot read back; it is left unchanged.");
  return entries;
}

void PlaylistFile::Write(PlaylistEntries& entries) {
  if (!locked_) throw std::logic_error("a playlist is written under its folder's lock only");
  std::string temp = TempName();
  int fd = openat(folderFd_, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw HttpError(503, "The playlist cannot be written.");
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i]->pNext = i + 1 < entries.size() ? entries[i + 1].get() : nullptr;
  // The library writes by path: this one names the file just made, whatever
  // happens to its name in the folder meanwhile.
  std::string written = "/proc/self/fd/" + std::to_string(fd);
  bool ok = VANOWriteMusicPlaylist(entries.empty() ? nullptr : entries.front().get(), written.c_str()) == 0;
  for (auto& entry : entries) entry->pNext = nullptr;
  struct stat old;
  ok = ok && fsync(fd) == 0 && fstatat(folderFd_, FileName().c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
       S_ISREG(old.st_mode);
  if (ok) {
    KeepAccess(fd, old);
    ok = renameat(folderFd_, temp.c_str(), folderFd_, FileName().c_str()) == 0;
  }
  if (!ok) {
    unlinkat(folderFd_, temp.c_str(), 0);
    close(fd);
    throw HttpError(503, "The playlist cannot be written.");
  }
  // The rename itself lasts only once the folder is on disk too.
  fsync(folderFd_);
  Register(fd);
  close(fd);
}

void PlaylistFile::Rename(const std::string& newName) {
  if (!locked_) throw std::logic_error("a playlist is renamed under its folder's lock only");
  CheckPlaylistName(newName);
  if (newName == id_.name) return;
  std::string newFile = newName + kSuffix;
  int renamed = renameat2(folderFd_, FileName().c_str(), folderFd_, newFile.c_str(), RENAME_NOREPLACE);
  // A file system without the no-replace rename: the folder's lock keeps
  // other edits out between the test and the rename.
  if (renamed != 0 && errno == EINVAL) {
    struct stat taken;
    errno = EEXIST;
    if (fstatat(folderFd_, newFile.c_str(), &taken, AT_SYMLINK_NOFOLLOW) != 0)
      renamed = renameat(folderFd_, FileName().c_str(), folderFd_, newFile.c_str());
  }
  if (renamed != 0) {
    if (errno == EEXIST) throw HttpError(400, "A playlist named \"" + newName + "\" exists already.");
    throw HttpError(503, "The playlist cannot be renamed.");
  }
  id_.name = newName;
  int fd = openat(folderFd_, newFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    Register(fd);
    close(fd);
  }
}

void PlaylistFile::Delete() {
  if (!locked_) throw std::logic_error("a playlist is deleted under its folder's lock only");
  if (unlinkat(folderFd_, FileName().c_str(), 0) != 0)
    throw HttpError(503, "The playlist cannot be deleted.");
}

// As creation registers a new playlist: shared ones in the music database,
// those of a personal library in it; the preference folder's are not kept there.
void PlaylistFile::Register(int fd) const {
  if (id_.place == PlaylistPlace::kPreference) return;
  auto record = std::make_unique<_PLAYLIST_REC>();
  CopyText(record->szPath, sizeof record->szPath, Path());
  struct stat status;
  char text[32];
  if (fstat(fd, &status) == 0) {
    record->llFileSize = status.st_size;
    if (ctime_r(&status.st_ctime, text) != nullptr) CopyText(record->szCTime, sizeof record->szCTime, text);
    if (ctime_r(&status.st_mtime, text) != nullptr) CopyText(record->szMTime, sizeof record->szMTime, text);
  }
  CopyText(record->szTitle, sizeof record->szTitle, id_.name);
  CopyText(record->szType, sizeof record->szType, "playlists");
  int result = id_.shared()
                   ? VANOPlaylistDBSave(record.get())
                   : PersonalLibraryInfoDBSave(VANO_PERSONAL_LIBRARY_PLAYLIST, record.get(), userId_);
  // The file is right either way; the database catches up at its next scan.
  if (result == -1) TUNORA_WEB_LOG("the music database did not register %s", Path().c_str());
}

}  // namespace tunora_web

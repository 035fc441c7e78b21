#include "web/cgi/playlists/playlist_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "host/file_replacement.h"
#include "host/folder_entries.h"
#include "platform/music_library.h"
#include "platform/system_sdk.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/frame/privileges.h"
#include "web/cgi/playlists/playlist_creators.h"
#include "web/cgi/playlists/playlist_edit_lock.h"
#include "web/cgi/playlists/playlist_name.h"

namespace tunora_web {
namespace {

// The shared music folder is the target of this link, as the library reads it.
constexpr char kSharedMusicLink[] = "/var/services/music";
constexpr char kFolderName[] = "playlists";
constexpr char kSuffix[] = ".m3u";
constexpr size_t kSuffixSize = sizeof kSuffix - 1;
constexpr size_t kPathSize = 4096;
constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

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
int OpenFolder(const std::string& path) { return tunora_host::OpenFolder(AT_FDCWD, path.c_str()); }

bool IsPlaylistFileAt(int folderFd, const std::string& fileName) {
  struct stat status;
  return fstatat(folderFd, fileName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
}

// Whose playlist files are taken: a personal folder is open to every local
// user, so only its user's own files (written over the file share) besides
// the programs' and root's; the shared one's files are everyone's anyway.
tunora_host::OwnerRule OwnersOf(PlaylistPlace place, uid_t userId) {
  return place == PlaylistPlace::kShared ? tunora_host::OwnerRule::Anyone()
                                         : tunora_host::OwnerRule::OwnOr(userId);
}

// The entries of fileName in the folder, read through one checked
// descriptor; nothing when it is no plain file of owners or does not parse.
std::optional<PlaylistEntries> ReadEntries(int folderFd, const std::string& folderPath,
                                           const std::string& fileName, const tunora_host::OwnerRule& owners,
                                           uid_t userId, bool resolve, EntryCheck check,
                                           struct stat* status) {
  tunora_host::PlainFile file = tunora_host::OpenPlainFile(folderFd, fileName.c_str(), O_RDONLY, owners);
  std::string text;
  if (!file || !tunora_host::ReadAll(file.fd(), text, kMaxFileBytes)) return std::nullopt;
  if (status != nullptr) *status = file.status();
  return ParsePlaylistText(userId, text, folderPath, resolve, check);
}

// The names of the folder's playlist files, normalised as names are
// compared, each with its file name; an unreadable folder holds none.
std::vector<std::pair<std::string, std::string>> TakenNames(int folderFd) {
  std::vector<std::pair<std::string, std::string>> taken;
  std::vector<tunora_host::FolderEntry> entries;
  if (folderFd < 0 || !tunora_host::ListFolder(folderFd, entries)) return taken;
  for (const tunora_host::FolderEntry& entry : entries) {
    const std::string& fileName = entry.name;
    if (fileName.size() > kSuffixSize &&
        fileName.compare(fileName.size() - kSuffixSize, kSuffixSize, kSuffix) == 0)
      taken.emplace_back(NormalisedPlaylistName(fileName.substr(0, fileName.size() - kSuffixSize)), fileName);
  }
  return taken;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
    std::vector<tunora_host::FolderEntry> entries;
    if (fd < 0) continue;
    if (!tunora_host::ListFolder(fd, entries)) {
      close(fd);
      continue;
    }
    for (const tunora_host::FolderEntry& entry : entries) {
      const std::string& fileName = entry.name;
      if (fileName.size() <= kSuffixSize ||
          fileName.compare(fileName.size() - kSuffixSize, kSuffixSize, kSuffix) != 0)
        continue;
      PlaylistSummary summary;
      summary.id.place = folder.place;
      summary.id.owner = folder.place == PlaylistPlace::kShared ? "" : user;
      summary.id.name = fileName.substr(0, fileName.size() - kSuffixSize);
      if (!IsPlaylistName(summary.id.name)) continue;
      std::optional<PlaylistEntries> read =
          ReadEntries(fd, folder.path, fileName, OwnersOf(folder.place, userId), userId, false,
                      EntryCheck::kSome, nullptr);
      if (!read) continue;
      summary.count = read->size();
      playlists.push_back(summary);
    }
    close(fd);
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

std::string PlaylistNameToCreate(const std::string& user, bool shared, const std::string& wanted) {
  std::string name = NormalisedPlaylistName(wanted);
  CheckPlaylistName(name);
  std::vector<Folder> folders = FoldersOf(user);
  // The folder the library creates in: the shared one, or the first personal one.
  int fd = -1;
  for (const Folder& folder : folders)
    if ((folder.place == PlaylistPlace::kShared) == shared) {
      fd = OpenFolder(folder.path);
      break;
    }
  std::vector<std::pair<std::string, std::string>> taken = TakenNames(fd);
  if (fd >= 0) close(fd);
  auto isTaken = [&](const std::string& candidate) {
    return std::any_of(taken.begin(), taken.end(), [&](const auto& t) { return t.first == candidate; });
  };
  // The library's own numbering, over the names as they compare.
  std::string candidate = name;
  for (int number = 1; isTaken(candidate); ++number) candidate = name + "(" + std::to_string(number) + ")";
  return candidate;
}

PlaylistFile::PlaylistFile(const std::string& user, const std::string& value, bool administrator)
    : user_(user), administrator_(administrator) {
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
  owners_ = OwnersOf(id_.place, userId_);
}

PlaylistFile::~PlaylistFile() {
  lock_.reset();
  if (folderFd_ >= 0) close(folderFd_);
}

PlaylistEntries PlaylistFile::Read(bool resolve, EntryCheck check, struct stat* status) const {
  std::optional<PlaylistEntries> entries =
      ReadEntries(folderFd_, folder_, FileName(), owners_, userId_, resolve, check, status);
  if (entries) return std::move(*entries);
  if (check == EntryCheck::kWhole)
    throw HttpError(503,
                    "The playlist holds entries the music library cannot read back; it is left unchanged.");
  throw HttpError(503, "The playlist cannot be read.");
}

PlaylistEntries PlaylistFile::ReadResolved(struct stat* status) const {
  return Read(true, EntryCheck::kSome, status);
}

void PlaylistFile::LockForEdit() {
  if (!lock_) lock_ = std::make_unique<PlaylistEditLock>(folderFd_);
  if (!IsPlaylistFileAt(folderFd_, FileName())) throw HttpError(400, "There is no such playlist.");
}

PlaylistEntries PlaylistFile::ReadForEdit() {
  struct stat status;
  PlaylistEntries entries = Read(false, EntryCheck::kWhole, &status);
  read_ = status;
  return entries;
}

void PlaylistFile::Write(PlaylistEntries& entries) {
  if (!lock_ || !read_) throw std::logic_error("a playlist is written under its folder's lock, once read");
  tunora_host::FileReplacement replacement(folderFd_, FileName());
  if (!replacement.ok()) throw HttpError(503, "The playlist cannot be written.");
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i]->pNext = i + 1 < entries.size() ? entries[i + 1].get() : nullptr;
  // The library writes by path: this one names the file just made, whatever
  // happens to its name in the folder meanwhile.
  std::string written = "/proc/self/fd/" + std::to_string(replacement.fd());
  bool ok = VANOWriteMusicPlaylist(entries.empty() ? nullptr : entries.front().get(), written.c_str()) == 0;
  for (auto& entry : entries) entry->pNext = nullptr;
  if (!ok) throw HttpError(503, "The playlist cannot be written.");
  // A change made over the file share since the read would be lost.
  struct stat now;
  if (fstatat(folderFd_, FileName().c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, *read_))
    throw HttpError(503, "The playlist changed meanwhile; try again.");
  KeepAccess(replacement.fd(), *read_);
  if (!replacement.Commit()) throw HttpError(503, "The playlist cannot be written.");
  Register(replacement.fd());
}

void PlaylistFile::RecordCreator() {
  if (!lock_) throw std::logic_error("a creator is recorded under the folder's lock only");
  if (!id_.shared()) return;
  PlaylistCreators creators = PlaylistCreators::Load();
  creators.Set(id_.name, user_);
  creators.Save();
}

bool PlaylistFile::MayRemove() const {
  return !id_.shared() || administrator_ || PlaylistCreators::Load().Allows(id_.name, user_, false);
}

void PlaylistFile::RequireMayRemoveEntries() const {
  if (!MayRemove())
    throw HttpError(
        403,
        "Only the user who made this shared playlist, or an administrator, may remove, replace or "
        "move its songs; everyone may add to it.");
}

std::optional<PlaylistCreators> PlaylistFile::RequireMayRemove() const {
  if (!id_.shared()) return std::nullopt;
  PlaylistCreators creators = PlaylistCreators::Load();
  if (!creators.Allows(id_.name, user_, administrator_))
    throw HttpError(
        403, "Only the user who made this shared playlist, or an administrator, may rename or delete it.");
  return creators;
}

void PlaylistFile::Rename(const std::string& wanted) {
  if (!lock_) throw std::logic_error("a playlist is renamed under its folder's lock only");
  std::string newName = NormalisedPlaylistName(wanted);
  CheckPlaylistName(newName);
  if (newName == id_.name) return;
  std::optional<PlaylistCreators> creators = RequireMayRemove();
  std::string newFile = newName + kSuffix;
  for (const auto& [name, fileName] : TakenNames(folderFd_))
    if (name == newName && fileName != FileName())
      throw HttpError(400, "A playlist named \"" + newName + "\" exists already.");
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
  if (creators) {
    creators->Move(id_.name, newName);
    creators->Save();
  }
  std::string oldValue = id_.Value();
  id_.name = newName;
  ChangeNumbers([&](PlaylistNumbers& numbers) { numbers.Move(oldValue, id_.Value()); });
  tunora_host::PlainFile renamedFile =
      tunora_host::OpenPlainFile(folderFd_, newFile.c_str(), O_RDONLY, owners_);
  if (renamedFile) Register(renamedFile.fd());
}

void PlaylistFile::Delete() {
  if (!lock_) throw std::logic_error("a playlist is deleted under its folder's lock only");
  std::optional<PlaylistCreators> creators = RequireMayRemove();
  if (unlinkat(folderFd_, FileName().c_str(), 0) != 0)
    throw HttpError(503, "The playlist cannot be deleted.");
  if (creators) {
    creators->Forget(id_.name);
    creators->Save();
  }
  ChangeNumbers([&](PlaylistNumbers& numbers) { numbers.Forget(id_.Value()); });
}

// The playlist is renamed or gone either way: an app then sees a new one, or
// keeps a number that names nothing, which is what it would see of a change
// over the file share.
void PlaylistFile::ChangeNumbers(const std::function<void(PlaylistNumbers&)>& change) const {
  try {
    PlaylistNumbers numbers = PlaylistNumbers::Open();
    change(numbers);
    numbers.Save();
  } catch (const HttpError& error) {
    TUNORA_WEB_LOG("the number of playlist %s is not carried along: %s", Path().c_str(), error.what());
  }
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

#include "web/cgi/songs/song_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "host/plain_file.h"
#include "platform/music_library.h"
#include "tunora_iphone.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/songs/media_ids.h"
#include "web/cgi/songs/media_lookup.h"

namespace tunora_web {
namespace {

// The shared library's folder is the target of the appliance's shared music
// link; the stand-in keeps it the same way.
constexpr char kSharedMusicLink[] = "/var/services/music";

// The path with every link resolved, or "" when it names nothing.
std::string RealPath(const char* path) {
  char resolved[PATH_MAX];
  if (realpath(path, resolved) == nullptr) return "";
  return resolved;
}

// The library's folder as the library names it.
std::string LibraryFolderPath(const std::string& user, SongLibrary library) {
  if (library == SongLibrary::kShared) return kSharedMusicLink;
  char folder[4096] = {};
  if (!AudioFile::GetPersonalLibraryFolderPath(user.c_str(), folder, sizeof folder)) return "";
  folder[sizeof folder - 1] = '\0';
  return folder;
}

bool Inside(const std::string& path, const std::string& folder) {
  return !folder.empty() && folder != "/" && path.size() > folder.size() + 1 &&
         path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A library's folder, open, with the resolved path that names it. A
// worker keeps each folder open with its resolved path, and on every use
// checks that the folder's own name still leads to it (one stat, not a
// readlink for every part of every song's path). Should the folder be
// renamed, the kept path names no folder of its songs any more and their
// paths take the slow way; a walk from the descriptor stays in the folder
// either way.
class LibraryFolder {
 public:
  explicit LibraryFolder(const std::string& given);

  int fd() const { return kept_ != nullptr ? kept_->fd : -1; }
  const std::string& given() const { return given_; }
  // "" when the folder cannot be used.
  const std::string& real() const { return kept_ != nullptr ? kept_->real : kNone; }

 private:
  struct Kept {
    int fd = -1;
    std::string real;
    struct stat status = {};
  };
  static const std::string kNone;

  std::string given_;
  const Kept* kept_ = nullptr;
};

const std::string LibraryFolder::kNone;

LibraryFolder::LibraryFolder(const std::string& given) : given_(given) {
  static std::map<std::string, Kept> folders;
  if (given.empty()) return;
  struct stat now;
  if (stat(given.c_str(), &now) != 0 || !S_ISDIR(now.st_mode)) return;
  auto found = folders.find(given);
  if (found != folders.end() && SameFile(found->second.status, now)) {
    kept_ = &found->second;
    return;
  }
  if (found != folders.end()) {
    close(found->second.fd);
    folders.erase(found);
  }
  Kept kept;
  kept.fd = open(given.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (kept.fd < 0) return;
  kept.real = RealPath(given.c_str());
  struct stat named;
  if (fstat(kept.fd, &kept.status) != 0 || kept.real.empty() || kept.real == "/" ||
      stat(kept.real.c_str(), &named) != 0 || !SameFile(named, kept.status)) {
    close(kept.fd);
    return;
  }
  if (folders.size() >= 64) {  // one a user's library at most
    for (auto& folder : folders) close(folder.second.fd);
    folders.clear();
  }
  kept_ = &(folders[given] = kept);
}

// The file below folder by the relative path rest, walked a part at a time
// from the folder's descriptor with no link followed and no part "." or
// "..": a file reached so lies in the folder. Fails (an empty file) for a
// path this walk does not take, which the caller then checks the slow way.
tunora_host::PlainFile OpenBelow(int folder, const std::string& rest) {
  int at = dup(folder);
  size_t start = 0;
  while (at >= 0) {
    size_t end = rest.find('/', start);
    std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") break;
    if (end == std::string::npos) {
      tunora_host::PlainFile file =
          tunora_host::OpenPlainFile(at, part.c_str(), O_RDONLY, tunora_host::OwnerRule::Anyone());
      close(at);
      return file;
    }
    int next = openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(at);
    at = next;
    start = end + 1;
  }
  if (at >= 0) close(at);
  return tunora_host::PlainFile();
}

bool SamePath(const _PLAYLIST_REC& a, const _PLAYLIST_REC& b) {
  return strncmp(a.szPath, b.szPath, sizeof a.szPath) == 0;
}

// A playlist entry carries the song's number but not its library: it is a
// song only when the number, looked up in one of the user's libraries, gives
// back the very path the entry names.
std::optional<SongLibrary> LibraryOfEntry(const std::string& user, const _PLAYLIST_REC& entry) {
  if (entry.ulID == 0) return std::nullopt;
  std::string number = std::to_string(entry.ulID);
  for (SongLibrary library : {SongLibrary::kShared, SongLibrary::kPersonal}) {
    std::string id = library == SongLibrary::kShared ? number : SZ_PERSONAL_LIBRARY_PREFIX + number;
    std::vector<std::unique_ptr<_PLAYLIST_REC>> found = ResolveIdList(user, id);
    if (found.size() == 1 && found.front()->ulID == entry.ulID && SamePath(*found.front(), entry))
      return library;
  }
  return std::nullopt;
}

// The descriptor of the record's file once it passes every check, else -1.
int OpenInside(const _PLAYLIST_REC& record, const LibraryFolder& folder, struct stat& status) {
  if (folder.real().empty() || record.szPath[0] != '/' ||
      memchr(record.szPath, '\0', sizeof record.szPath) == nullptr)
    return -1;
  std::string path = record.szPath;
  tunora_host::PlainFile file;
  for (const std::string* name : {&folder.real(), &folder.given()}) {
    if (!file && Inside(path, *name)) file = OpenBelow(folder.fd(), path.substr(name->size() + 1));
  }
  if (!file) {
    // A plain file of one name, whoever's (a library holds its users'
    // files), opened without following a link or waiting on a FIFO planted
    // there.
    file = tunora_host::OpenPlainFile(AT_FDCWD, record.szPath, O_RDONLY, tunora_host::OwnerRule::Anyone());
    if (!file) return -1;
    // The resolved path must name the file that is open, and lie in the
    // folder; the single name keeps a hard link from bringing a file of
    // another place inside it.
    struct stat named;
    std::string real = RealPath(record.szPath);
    if (!Inside(real, folder.real()) || stat(real.c_str(), &named) != 0 || !SameFile(named, file.status()))
      return -1;
  }
  status = file.status();
  if (fcntl(file.fd(), F_SETFL, fcntl(file.fd(), F_GETFL) & ~O_NONBLOCK) != 0) return -1;
  return file.Release();
}

std::optional<SongFile> OpenInLibrary(const std::string& user, SongLibrary library,
                                      const _PLAYLIST_REC& record) {
  struct stat status;
  int fd = OpenInside(record, LibraryFolder(LibraryFolderPath(user, library)), status);
  if (fd < 0) return std::nullopt;
  auto copy = std::make_unique<_PLAYLIST_REC>(record);
  copy->pNext = nullptr;
  return SongFile(std::move(copy), library, fd, status.st_size);
}

}  // namespace

SongFile::SongFile(std::unique_ptr<_PLAYLIST_REC> record, SongLibrary library, int fd, int64_t size)
    : record_(std::move(record)), library_(library), fd_(fd), size_(size) {}

SongFile::SongFile(SongFile&& other) noexcept
    : record_(std::move(other.record_)), library_(other.library_), fd_(other.fd_), size_(other.size_) {
  other.fd_ = -1;
}

SongFile::~SongFile() {
  if (fd_ >= 0) close(fd_);
}

std::string SongFile::SongId() const {
  std::string number = std::to_string(record_->ulID);
  return library_ == SongLibrary::kShared ? number : SZ_PERSONAL_LIBRARY_PREFIX + number;
}

std::string SongFile::DescriptorPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

std::optional<SongFile> OpenSongFile(const std::string& user, const std::string& id,
                                     const _PLAYLIST_REC& record) {
  std::optional<SongLibrary> library;
  switch (KindOfMediaId(id)) {
    case MediaKind::kSharedSong:
      if (record.ulID != 0) library = SongLibrary::kShared;
      break;
    case MediaKind::kPersonalSong:
      if (record.ulID != 0) library = SongLibrary::kPersonal;
      break;
    case MediaKind::kPlaylistEntry:
      library = LibraryOfEntry(user, record);
      break;
    default:
      break;
  }
  if (!library) return std::nullopt;
  return OpenInLibrary(user, *library, record);
}

std::optional<SongFile> OpenPlaylistEntry(const std::string& user, const _PLAYLIST_REC& entry) {
  std::optional<SongLibrary> library = LibraryOfEntry(user, entry);
  if (!library) return std::nullopt;
  return OpenInLibrary(user, *library, entry);
}

std::optional<SongFile> OpenSongFile(const std::string& user, const std::string& id) {
  MediaKind kind = KindOfMediaId(id);
  if (kind == MediaKind::kInvalid || kind == MediaKind::kStation) return std::nullopt;
  std::vector<std::unique_ptr<_PLAYLIST_REC>> records = ResolveIdList(user, id);
  if (records.size() != 1) return std::nullopt;
  return OpenSongFile(user, id, *records.front());
}

SongFile OpenPlayableSong(const std::string& user, const std::string& id) {
  MediaKind kind = KindOfMediaId(id);
  if (kind == MediaKind::kInvalid) throw HttpError(400, "Not a media id.");
  if (kind == MediaKind::kStation) throw HttpError(400, "A station plays from its own stream address.");
  std::optional<SongFile> song = OpenSongFile(user, id);
  if (!song) throw HttpError(404, "This song is not available.");
  return std::move(*song);
}

}  // namespace tunora_web

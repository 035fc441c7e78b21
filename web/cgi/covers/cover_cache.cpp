#include "web/cgi/covers/cover_cache.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "web/cgi/state/state_folder.h"

namespace tunora_web {
namespace {

constexpr char kFolderName[] = "covers";
constexpr size_t kDefaultEntries = 2000;
constexpr size_t kMaxEntriesSetting = 1000000;
constexpr int64_t kMaxBytes = 64LL * 1024 * 1024;
constexpr size_t kMaxPicture = 16 * 1024 * 1024;
constexpr char kTempPrefix[] = ".tmp-";
// A temporary file this old belongs to no running program any more.
constexpr time_t kLeftoverSeconds = 60;

size_t EntriesSetting() {
  const char* text = getenv("TUNORA_COVER_CACHE_ENTRIES");
  if (text == nullptr || *text == '\0' || strlen(text) > 7) return kDefaultEntries;
  for (const char* c = text; *c != '\0'; ++c)
    if (*c < '0' || *c > '9') return kDefaultEntries;
  size_t entries = strtoul(text, nullptr, 10);
  return entries >= 1 && entries <= kMaxEntriesSetting ? entries : kDefaultEntries;
}

bool IsTemp(const char* name) { return strncmp(name, kTempPrefix, sizeof kTempPrefix - 1) == 0; }

std::string TempName() {
  unsigned char bytes[8];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return "";
  std::string name = kTempPrefix;
  char hex[3];
  for (unsigned char byte : bytes) {
    snprintf(hex, sizeof hex, "%02x", byte);
    name += hex;
  }
  return name;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

std::optional<CoverCache> CoverCache::Open() {
  int state = StateFolder();
  if (state < 0) return std::nullopt;
  mkdirat(state, kFolderName, 0700);
  int fd = openat(state, kFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Whatever another account could write into, it could fill with pictures of its choice.
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
      (status.st_mode & 077) != 0) {
    close(fd);
    return std::nullopt;
  }
  return CoverCache(fd, EntriesSetting());
}

CoverCache::CoverCache(CoverCache&& other) noexcept
    : folderFd_(other.folderFd_), maxEntries_(other.maxEntries_) {
  other.folderFd_ = -1;
}

CoverCache::~CoverCache() {
  if (folderFd_ >= 0) close(folderFd_);
}

std::string CoverCache::KeyOf(const struct stat& song, unsigned size) {
  char key[160];
  snprintf(key, sizeof key, "%llx-%llx-%lld.%09ld-%lld-%u.cover",
           static_cast<unsigned long long>(song.st_dev), static_cast<unsigned long long>(song.st_ino),
           static_cast<long long>(song.st_mtim.tv_sec), static_cast<long>(song.st_mtim.tv_nsec),
           static_cast<long long>(song.st_size), size);
  return key;
}

std::optional<std::string> CoverCache::Find(const std::string& key) const {
  int fd = openat(folderFd_, key.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status;
  std::string bytes;
  bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
            status.st_size > 0 && static_cast<size_t>(status.st_size) <= kMaxPicture;
  if (ok) {
    bytes.resize(static_cast<size_t>(status.st_size));
    ok = pread(fd, bytes.data(), bytes.size(), 0) == status.st_size;
  }
  // Marks it as used now: the least recently used go first.
  if (ok) futimens(fd, nullptr);
  close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

void CoverCache::Store(const std::string& key, const std::string& bytes) const {
  if (bytes.empty() || bytes.size() > kMaxPicture) return;
  std::string temp = TempName();
  if (temp.empty()) return;
  int fd = openat(folderFd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  bool ok = WriteAll(fd, bytes);
  ok = close(fd) == 0 && ok;
  if (!ok || renameat(folderFd_, temp.c_str(), folderFd_, key.c_str()) != 0) {
    unlinkat(folderFd_, temp.c_str(), 0);
    return;
  }
  Trim();
}

void CoverCache::Trim() const {
  int fd = dup(folderFd_);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return;
  }
  std::vector<std::tuple<struct timespec, off_t, std::string>> pictures;
  int64_t bytes = 0;
  time_t now = time(nullptr);
  while (struct dirent* entry = readdir(dir)) {
    struct stat status;
    if (fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
      continue;
    if (IsTemp(entry->d_name)) {
      if (now - status.st_mtime > kLeftoverSeconds) unlinkat(dirfd(dir), entry->d_name, 0);
      continue;
    }
    pictures.emplace_back(status.st_mtim, status.st_size, entry->d_name);
    bytes += status.st_size;
  }
  closedir(dir);
  if (pictures.size() <= maxEntries_ && bytes <= kMaxBytes) return;
  std::sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) {
    const struct timespec &x = std::get<0>(a), &y = std::get<0>(b);
    return std::tie(x.tv_sec, x.tv_nsec) < std::tie(y.tv_sec, y.tv_nsec);
  });
  size_t count = pictures.size();
  for (const auto& [used, size, name] : pictures) {
    if (count <= maxEntries_ && bytes <= kMaxBytes) break;
    if (unlinkat(folderFd_, name.c_str(), 0) == 0 || errno == ENOENT) {
      --count;
      bytes -= size;
    }
  }
}

}  // namespace tunora_web

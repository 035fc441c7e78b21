#include "web/cgi/covers/cover_cache.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "host/file_replacement.h"
#include "host/folder_entries.h"
#include "host/plain_file.h"
#include "web/cgi/state/state_folder.h"

namespace tunora_web {
namespace {

constexpr char kFolderName[] = "covers";
constexpr size_t kDefaultEntries = 2000;
constexpr size_t kMaxEntriesSetting = 1000000;
constexpr int64_t kMaxBytes = 64LL * 1024 * 1024;
constexpr size_t kMaxPicture = 16 * 1024 * 1024;

size_t EntriesSetting() {
  const char* text = getenv("TUNORA_COVER_CACHE_ENTRIES");
  if (text == nullptr || *text == '\0' || strlen(text) > 7) return kDefaultEntries;
  for (const char* c = text; *c != '\0'; ++c)
    if (*c < '0' || *c > '9') return kDefaultEntries;
  size_t entries = strtoul(text, nullptr, 10);
  return entries >= 1 && entries <= kMaxEntriesSetting ? entries : kDefaultEntries;
}

}  // namespace

std::optional<CoverCache> CoverCache::Open() {
  int state = StateFolder();
  if (state < 0) return std::nullopt;
  mkdirat(state, kFolderName, 0700);
  int fd = tunora_host::OpenFolder(state, kFolderName);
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
  tunora_host::PlainFile file =
      tunora_host::OpenPlainFile(folderFd_, key.c_str(), O_RDONLY, tunora_host::OwnerRule::Own());
  if (!file || file.status().st_size <= 0) return std::nullopt;
  std::string bytes;
  if (!tunora_host::ReadAll(file.fd(), bytes, kMaxPicture) || bytes.empty()) return std::nullopt;
  // Marks it as used now: the least recently used go first.
  futimens(file.fd(), nullptr);
  return bytes;
}

void CoverCache::Store(const std::string& key, const std::string& bytes) const {
  if (bytes.empty() || bytes.size() > kMaxPicture) return;
  tunora_host::FileReplacement replacement(folderFd_, key, 0600);
  if (!replacement.ok() || !tunora_host::WriteAll(replacement.fd(), bytes) || !replacement.Commit()) return;
  Trim();
}

void CoverCache::Trim() const {
  std::vector<tunora_host::FolderEntry> entries;
  if (!tunora_host::ListFolder(folderFd_, entries)) return;
  std::vector<std::tuple<struct timespec, off_t, std::string>> pictures;
  int64_t bytes = 0;
  for (const tunora_host::FolderEntry& entry : entries) {
    // A replacement under way is its writer's; a killed one's the next clears.
    if (tunora_host::IsTemporaryName(entry.name.c_str())) continue;
    struct stat status;
    if (fstatat(folderFd_, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
      continue;
    pictures.emplace_back(status.st_mtim, status.st_size, entry.name);
    bytes += status.st_size;
  }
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

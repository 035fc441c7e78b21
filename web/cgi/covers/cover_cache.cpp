#include "web/cgi/covers/cover_cache.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "host/file_replacement.h"
#include "host/plain_file.h"
#include "web/cgi/state/kept_files.h"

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
  int fd = OpenKeptFolder(kFolderName);
  if (fd < 0) return std::nullopt;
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

void CoverCache::Trim() const { TrimKeptFiles(folderFd_, maxEntries_, kMaxBytes); }

}  // namespace tunora_web

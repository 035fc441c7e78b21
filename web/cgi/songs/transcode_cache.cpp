#include "web/cgi/songs/transcode_cache.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "web/cgi/state/kept_files.h"

namespace tunora_web {
namespace {

constexpr char kFolderName[] = "transcodes";
constexpr int64_t kDefaultMegabytes = 512;
constexpr int64_t kMaxMegabytesSetting = 1024 * 1024;
// Bytes are what the folder is bounded by; the count only keeps a listing short.
constexpr size_t kMaxEntries = 100000;

int64_t MaxBytesSetting() {
  const char* text = getenv("TUNORA_TRANSCODE_CACHE_MB");
  int64_t megabytes = kDefaultMegabytes;
  if (text != nullptr && *text != '\0' && strlen(text) <= 7 && strspn(text, "0123456789") == strlen(text)) {
    int64_t asked = strtoll(text, nullptr, 10);
    if (asked <= kMaxMegabytesSetting) megabytes = asked;
  }
  return megabytes * 1024 * 1024;
}

}  // namespace

std::optional<TranscodeCache> TranscodeCache::Open() {
  int fd = OpenKeptFolder(kFolderName);
  if (fd < 0) return std::nullopt;
  return TranscodeCache(fd, MaxBytesSetting());
}

TranscodeCache::TranscodeCache(TranscodeCache&& other) noexcept
    : folderFd_(other.folderFd_), maxBytes_(other.maxBytes_) {
  other.folderFd_ = -1;
}

TranscodeCache::~TranscodeCache() {
  if (folderFd_ >= 0) close(folderFd_);
}

std::string TranscodeCache::KeyOf(const struct stat& song, int kbps) {
  char key[160];
  snprintf(key, sizeof key, "%llx-%llx-%lld.%09ld-%lld-%d.mp3", static_cast<unsigned long long>(song.st_dev),
           static_cast<unsigned long long>(song.st_ino), static_cast<long long>(song.st_mtim.tv_sec),
           static_cast<long>(song.st_mtim.tv_nsec), static_cast<long long>(song.st_size), kbps);
  return key;
}

tunora_host::PlainFile TranscodeCache::Find(const std::string& key) const {
  tunora_host::PlainFile file =
      tunora_host::OpenPlainFile(folderFd_, key.c_str(), O_RDONLY, tunora_host::OwnerRule::Own());
  if (!file || file.status().st_size <= 0) return tunora_host::PlainFile();
  // Back to blocking reads; marked as played now, the least recently played go first.
  fcntl(file.fd(), F_SETFL, fcntl(file.fd(), F_GETFL) & ~O_NONBLOCK);
  futimens(file.fd(), nullptr);
  return file;
}

std::unique_ptr<tunora_host::FileReplacement> TranscodeCache::Begin(const std::string& key) const {
  auto encode = std::make_unique<tunora_host::FileReplacement>(folderFd_, key, 0600);
  if (!encode->ok()) return nullptr;
  return encode;
}

void TranscodeCache::Keep(tunora_host::FileReplacement& encode) const {
  if (encode.Commit()) TrimKeptFiles(folderFd_, kMaxEntries, maxBytes_);
}

}  // namespace tunora_web

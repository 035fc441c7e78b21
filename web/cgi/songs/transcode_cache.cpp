#include "web/cgi/songs/transcode_cache.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include "web/cgi/state/kept_files.h"

namespace tunora_web {
namespace {

constexpr char kFolderName[] = "transcodes";
constexpr char kMakingSuffix[] = ".making";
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

tunora_host::PlainFile TranscodeCache::FindMaking(const std::string& key) const {
  tunora_host::PlainFile note = tunora_host::OpenPlainFile(folderFd_, (key + kMakingSuffix).c_str(), O_RDONLY,
                                                           tunora_host::OwnerRule::Own());
  std::string name;
  if (!note || !tunora_host::ReadAll(note.fd(), name, 255) || !tunora_host::IsTemporaryName(name.c_str()) ||
      name.find('/') != std::string::npos)
    return tunora_host::PlainFile();
  tunora_host::PlainFile part =
      tunora_host::OpenPlainFile(folderFd_, name.c_str(), O_RDONLY, tunora_host::OwnerRule::Own());
  // Its writer holds it locked as long as it writes: a file free to lock
  // was left by a writer that is gone.
  if (!part || flock(part.fd(), LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK)
    return tunora_host::PlainFile();
  fcntl(part.fd(), F_SETFL, fcntl(part.fd(), F_GETFL) & ~O_NONBLOCK);
  return part;
}

std::unique_ptr<tunora_host::FileReplacement> TranscodeCache::Begin(const std::string& key) const {
  auto encode = std::make_unique<tunora_host::FileReplacement>(folderFd_, key, 0600);
  if (!encode->ok()) return nullptr;
  tunora_host::FileReplacement note(folderFd_, key + kMakingSuffix, 0600);
  if (note.ok() && tunora_host::WriteAll(note.fd(), encode->temporaryName())) note.Commit();
  return encode;
}

void TranscodeCache::Keep(const std::string& key, tunora_host::FileReplacement& encode) const {
  bool kept = encode.Commit();
  unlinkat(folderFd_, (key + kMakingSuffix).c_str(), 0);
  if (kept) TrimKeptFiles(folderFd_, kMaxEntries, maxBytes_);
}

}  // namespace tunora_web

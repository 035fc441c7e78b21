// Scaled covers kept on disk between requests, in a folder of the web front
// end's own: one file per song file, modification time and size asked, so a
// song that changes gets new pictures and old ones are never served for it.
//
// The folder is "covers" in the front end's state folder (made there, mode
// 0700). It is used only when it is a folder of the program's own account
// that nobody else may enter, reached without following a link; otherwise nothing is
// cached and every picture is scaled afresh. It holds at most
// TUNORA_COVER_CACHE_ENTRIES pictures (default 2000) and 64 MiB: the least
// recently used go first. Every picture is written to a temporary file and
// renamed into place, so a reader finds a whole picture or none.
#ifndef TUNORA_WEB_COVER_CACHE_H
#define TUNORA_WEB_COVER_CACHE_H

#include <sys/stat.h>

#include <optional>
#include <string>

namespace tunora_web {

class CoverCache {
 public:
  // The cache, or nothing when its folder cannot be had safely.
  static std::optional<CoverCache> Open();
  CoverCache(CoverCache&& other) noexcept;
  CoverCache(const CoverCache&) = delete;
  CoverCache& operator=(const CoverCache&) = delete;
  CoverCache& operator=(CoverCache&&) = delete;
  ~CoverCache();

  // The name of the picture of song (its open file's status) at size.
  static std::string KeyOf(const struct stat& song, unsigned size);

  std::optional<std::string> Find(const std::string& key) const;
  // Best effort: a picture that cannot be kept is simply not kept.
  void Store(const std::string& key, const std::string& bytes) const;

 private:
  CoverCache(int folderFd, size_t maxEntries) : folderFd_(folderFd), maxEntries_(maxEntries) {}
  void Trim() const;

  int folderFd_;
  size_t maxEntries_;
};

}  // namespace tunora_web

#endif

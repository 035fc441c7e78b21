// Finished re-encodes kept on disk, so that a song played again at the
// same rate is answered as a file: with its length and byte ranges, and
// without encoding it again. One file per song file version and rate:
// the key holds the song file's device, inode, size and modification time,
// so a changed file is encoded anew and never answered with an old encode.
//
// The folder is "transcodes" in the state folder (kept_files.h); it holds
// at most TUNORA_TRANSCODE_CACHE_MB MiB of encodes (default 512), the least
// recently played dropped first. Only an encode that ran to the song's end
// is kept: one cut short (the phone went away, a fault) is never renamed
// into place. While one is made, a note "KEY.making" names its temporary
// file, so that a request meanwhile can be answered a range of what is
// already there.
#ifndef TUNORA_WEB_TRANSCODE_CACHE_H
#define TUNORA_WEB_TRANSCODE_CACHE_H

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "host/file_replacement.h"
#include "host/plain_file.h"

namespace tunora_web {

class TranscodeCache {
 public:
  // The cache, or nothing when its folder cannot be had safely.
  static std::optional<TranscodeCache> Open();
  TranscodeCache(TranscodeCache&& other) noexcept;
  TranscodeCache(const TranscodeCache&) = delete;
  TranscodeCache& operator=(const TranscodeCache&) = delete;
  TranscodeCache& operator=(TranscodeCache&&) = delete;
  ~TranscodeCache();

  // The name of the encode of song (its open file's status) at kbps.
  static std::string KeyOf(const struct stat& song, int kbps);

  // The kept encode, opened and marked as played now; a closed file when
  // there is none.
  tunora_host::PlainFile Find(const std::string& key) const;
  // The encode of key being made, as far as it is, opened; a closed file
  // when none is (or its writer is gone).
  tunora_host::PlainFile FindMaking(const std::string& key) const;
  // A new encode's file, under a temporary name until Keep, with its note;
  // nothing when it cannot be made.
  std::unique_ptr<tunora_host::FileReplacement> Begin(const std::string& key) const;
  // Puts the finished encode of key in place, then drops the oldest beyond
  // the bound.
  void Keep(const std::string& key, tunora_host::FileReplacement& encode) const;

 private:
  TranscodeCache(int folderFd, int64_t maxBytes) : folderFd_(folderFd), maxBytes_(maxBytes) {}

  int folderFd_;
  int64_t maxBytes_;
};

}  // namespace tunora_web

#endif

#include "scanner/scan.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "host/folder_entries.h"
#include "host/plain_file.h"
#include "scanner/folder_picture.h"
#include "scanner/music_file.h"
#include "scanner/nfc_text.h"
#include "scanner/path_names.h"
#include "scanner/tag_reader.h"

namespace tunora_scanner {
namespace {

// Files a music folder holds beside the music, never worth opening.
bool KnownOther(const std::string& name) {
  static const char* const kSuffixes[] = {".jpg", ".jpeg", ".png", ".gif", ".bmp",     ".webp", ".txt",
                                          ".nfo", ".cue",  ".log", ".m3u", ".m3u8",    ".pls",  ".pdf",
                                          ".sfv", ".md5",  ".ini", ".db",  ".accurip", ".lrc"};
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  for (const char* suffix : kSuffixes) {
    if (strcasecmp(name.c_str() + dot, suffix) == 0) return true;
  }
  return false;
}

FileStamp StampOf(const struct stat& status) {
  FileStamp stamp;
  stamp.size = static_cast<int64_t>(status.st_size);
  stamp.mtimeNs = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  stamp.inode = static_cast<uint64_t>(status.st_ino);
  return stamp;
}

bool Unchanged(const SongStore::Known& known, const FileStamp& now) {
  return known.stamp.size == now.size && known.stamp.mtimeNs == now.mtimeNs &&
         (known.stamp.inode == 0 || known.stamp.inode == now.inode);
}

// Names from the path for what the tags leave out; an untagged file takes
// them all.
void FillFromPath(ScannedSong& song) {
  bool untagged = song.title.empty() && song.artist.empty() && song.album.empty();
  PathNames names = NamesFromPath(song.relativePath);
  if (song.title.empty()) song.title = NfcText(names.title);
  if (!untagged) return;
  song.artist = NfcText(names.artist);
  song.album = NfcText(names.album);
  if (song.track == 0) song.track = names.track;
}

class Walker {
 public:
  Walker(SongStore& store, const ScanOptions& options) : store_(store), options_(options) {}

  void Folder(int fd, const std::string& path, int depth) {
    if (options_.onFolder) options_.onFolder(fd, path);
    std::vector<tunora_host::FolderEntry> entries;
    if (!tunora_host::ListFolder(fd, entries)) {
      Incomplete(path, std::string("folder cannot be read: ") + strerror(errno));
      return;
    }
    std::sort(
        entries.begin(), entries.end(),
        [](const tunora_host::FolderEntry& a, const tunora_host::FolderEntry& b) { return a.name < b.name; });
    std::string picture = FolderPicture(fd, entries);
    if (!picture.empty()) picture = Join(path, picture);
    for (const tunora_host::FolderEntry& entry : entries) {
      if (Stopped()) return;
      // Hidden files, the system's own and the temporary files of editors.
      if (entry.name[0] == '.') continue;
      std::string child = Join(path, entry.name);
      struct stat status;
      if (fstatat(fd, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) Skip(child, strerror(errno));
        continue;
      }
      if (S_ISDIR(status.st_mode)) {
        SubFolder(fd, entry.name, child, status, depth);
      } else if (S_ISLNK(status.st_mode)) {
        Skip(child, "a symbolic link, not followed");
      } else if (!S_ISREG(status.st_mode)) {
        Skip(child, "not a regular file");
      } else if (!KnownOther(entry.name)) {
        if (!IsUtf8(child)) {
          Skip(child, "name is not UTF-8");
        } else {
          File(fd, entry.name, child, status, picture);
        }
      }
    }
  }

  ScanSummary summary;

 private:
  static std::string Join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "/" + name;
  }

  bool Stopped() {
    if (options_.stop == nullptr || !options_.stop->load()) return false;
    summary.complete = false;
    return true;
  }

  void Skip(const std::string& path, const std::string& why) {
    ++summary.skipped;
    if (options_.log) options_.log(LoggedPath(path) + ": " + why);
  }

  // A folder not read may hold songs: none of them is swept.
  void Incomplete(const std::string& path, const std::string& why) {
    summary.complete = false;
    if (options_.log) options_.log(LoggedPath(path.empty() ? "." : path) + ": " + why);
  }

  void SubFolder(int fd, const std::string& name, const std::string& path, const struct stat& status,
                 int depth) {
    if (depth + 1 >= kMaxDepth) {
      Incomplete(path, "folder nested too deep, not read");
      return;
    }
    if (!IsUtf8(path)) {
      Incomplete(path, "name is not UTF-8, folder not read");
      return;
    }
    int child = tunora_host::OpenFolder(fd, name.c_str());
    struct stat opened;
    if (child < 0 || fstat(child, &opened) != 0 || opened.st_ino != status.st_ino ||
        opened.st_dev != status.st_dev) {
      // Gone, or swapped for a link since it was looked at.
      Incomplete(path,
                 child < 0 ? std::string("folder cannot be opened: ") + strerror(errno) : "folder changed");
      if (child >= 0) close(child);
      return;
    }
    Folder(child, path, depth + 1);
    close(child);
  }

  void File(int folderFd, const std::string& name, const std::string& path, const struct stat& listed,
            const std::string& picture) {
    FileStamp stamp = StampOf(listed);
    std::optional<SongStore::Known> known = store_.Find(path);
    if (known && !options_.full && Unchanged(*known, stamp)) {
      store_.Keep(path);
      Counted();
      return;
    }
    struct stat before;
    int fd = OpenMusicFile(folderFd, name.c_str(), before);
    if (fd < 0) {
      Skip(path, errno == EINVAL || errno == ELOOP ? "no longer a regular file" : strerror(errno));
      return;
    }
    ScannedSong song;
    song.relativePath = path;
    song.SetStamp(StampOf(before));
    std::string why;
    bool read = options_.readTags ? options_.readTags(fd, song, why) : ReadTags(fd, song, why);
    struct stat after;
    bool steady = fstat(fd, &after) == 0 && StampOf(after) == song.stamp();
    close(fd);
    if (!read) {
      Skip(path, why);
      return;
    }
    if (!steady) {
      // What was read may be half old, half new: the next scan reads it
      // again, since its stamp differs from the one kept.
      if (known) store_.Keep(path);
      Skip(path, "changed while it was read, read again at the next scan");
      return;
    }
    FillFromPath(song);
    song.folderPicture = picture;
    store_.Put(song);
    ++(known ? summary.updated : summary.added);
    Counted();
    if (++pending_ >= kBatchSize) {
      store_.Flush();
      pending_ = 0;
    }
  }

  void Counted() {
    if (++summary.files % kBatchSize == 0 && options_.onProgress) options_.onProgress(summary.files);
  }

  SongStore& store_;
  const ScanOptions& options_;
  uint32_t pending_ = 0;
};

}  // namespace

ScanSummary Scan(int musicFd, SongStore& store, const ScanOptions& options) {
  auto start = std::chrono::steady_clock::now();
  store.Begin();
  Walker walker(store, options);
  walker.Folder(musicFd, "", 0);
  store.Flush();
  if (walker.summary.complete) walker.summary.removed = store.Sweep();
  walker.summary.files = store.Count();
  walker.summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return walker.summary;
}

std::string SummaryLine(const ScanSummary& summary) {
  char line[160];
  snprintf(line, sizeof line, "scan: %u files, %u added, %u updated, %u removed, %u skipped in %.2f s",
           summary.files, summary.added, summary.updated, summary.removed, summary.skipped, summary.seconds);
  return line;
}

std::string LoggedPath(const std::string& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    // A valid multibyte sequence passes whole.
    if (c >= 0x80) {
      size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
      if (length > 0 && i + length <= path.size() && IsUtf8(path.substr(i, length))) {
        out.append(path, i, length);
        i += length - 1;
        continue;
      }
    }
    if (c < 0x20 || c == 0x7F || c >= 0x80 || c == '\\') {
      char escaped[5];
      snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace tunora_scanner

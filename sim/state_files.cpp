#include "state_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace tunora_sim::detail {
namespace {

// Account names hold no control characters (see CheckName), so a tab
// separates the fields.
std::string RightsPath() { return Root() + "/rights.txt"; }
std::string FaultsPath() { return Root() + "/faults.txt"; }

// The process id in the temporary name keeps two processes from writing the same one. On a failed
// write the temporary file is removed and the old file stays.
void Replace(const std::string& path, const std::string& text) {
  std::string fresh = path + ".new." + std::to_string(getpid());
  int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) throw DatabaseError("cannot write " + fresh + ": " + strerror(errno));
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close comes first so that the descriptor is released even after a failed write, and rename
  // comes last so that a short text never replaces the old file.
  if (close(fd) != 0 || !written || rename(fresh.c_str(), path.c_str()) != 0) {
    // Saved because unlink may change errno.
    int error = errno;
    unlink(fresh.c_str());
    throw DatabaseError("cannot write " + path + ": " + strerror(error));
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid &&
         a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Only the root's owner may have written it: a regular file of that owner
// that no one else may write.
bool OwnFile(const struct stat& status, const struct stat& root) {
  return S_ISREG(status.st_mode) && (status.st_mode & 022) == 0 && status.st_uid == root.st_uid;
}

// The whole small file, or nothing when it cannot be read or could have
// been written by anyone but the root's owner: a link, anything but a
// regular file, a file of another owner or one others may write. What the
// stand-in answers from it (rights, faults) must come from its admin side.
//
// Every platform call asks, so a process keeps the last text it read, and
// reads again once the name stands for another file or the file changed
// (one lstat a call instead of an open and reads). The kept descriptor
// holds the file, so its inode number cannot pass to a later file.
class OwnFileReader {
 public:
  std::optional<std::string> Read(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    struct stat root;
    if (stat(Root().c_str(), &root) != 0) return std::nullopt;
    struct stat named;
    if (fd_ >= 0 && path == path_ && lstat(path.c_str(), &named) == 0 && SameFile(named, status_) &&
        OwnFile(named, root))
      return text_;
    Forget();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat status;
    if (fstat(fd, &status) != 0 || !OwnFile(status, root)) {
      close(fd);
      return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    if (n < 0) {
      close(fd);
      return std::nullopt;
    }
    path_ = path;
    fd_ = fd;
    status_ = status;
    text_ = text;
    return text;
  }

 private:
  void Forget() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    path_.clear();
    text_.clear();
  }

  std::mutex lock_;
  std::string path_;
  int fd_ = -1;
  struct stat status_ = {};
  std::string text_;
};

OwnFileReader g_rights;
OwnFileReader g_faults;

// The tab-separated fields of the first line that begins with key.
std::optional<std::vector<std::string>> FindLine(const std::string& text, const std::string& key) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The tab after the key makes it match a whole first field: "ann" does not find the line of
    // "anna".
    if (text.compare(start, key.size(), key) == 0 && start + key.size() < end &&
        text[start + key.size()] == '\t') {
      std::vector<std::string> fields;
      // Running up to and including end keeps an empty last field: "bob", tab, "1", tab gives
      // three fields.
      for (size_t field = start; field <= end;) {
        size_t stop = text.find('\t', field);
        if (stop == std::string::npos || stop > end) stop = end;
        fields.push_back(text.substr(field, stop - field));
        field = stop + 1;
      }
      return fields;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

void WriteStateFiles(const Database& db) {
  std::string rights;
  Statement users(db, "SELECT name, app_privilege, administrator FROM users ORDER BY name");
  while (users.Step())
    rights += users.Text(0) + '\t' + std::to_string(users.Int(1) != 0) + '\t' +
              std::to_string(users.Int(2) != 0) + '\n';
  std::string faults;
  Statement entries(db, "SELECT operation, result, error_code FROM faults ORDER BY operation");
  while (entries.Step())
    faults += entries.Text(0) + '\t' + std::to_string(entries.Int(1)) + '\t' +
              std::to_string(entries.Int(2)) + '\n';
  // Both texts are complete before the first file is touched, so a failing query leaves both files
  // as they were.
  Replace(RightsPath(), rights);
  Replace(FaultsPath(), faults);
}

void CommitWithStateFiles(Database& db, Transaction& transaction) {
  WriteStateFiles(db);
  try {
    transaction.Commit();
  } catch (...) {
    try {
      // The files already show the change that did not commit. The rollback must come first so
      // that the queries see the kept state again.
      db.Exec("ROLLBACK");
      Transaction again(db);
      WriteStateFiles(db);
      again.Commit();
    } catch (...) {
      // The first error is the one to report.
    }
    throw;
  }
}

Answer LookUpRights(const std::string& userName, Rights& rights) {
  std::optional<std::string> text = g_rights.Read(RightsPath());
  if (!text) return Answer::kNoFile;
  std::optional<std::vector<std::string>> fields = FindLine(*text, userName);
  if (!fields || fields->size() < 3) return Answer::kAbsent;
  rights.appPrivilege = (*fields)[1] == "1";
  rights.administrator = (*fields)[2] == "1";
  return Answer::kFound;
}

Answer LookUpFault(const std::string& operation, Fault& fault) {
  std::optional<std::string> text = g_faults.Read(FaultsPath());
  if (!text) return Answer::kNoFile;
  std::optional<std::vector<std::string>> fields = FindLine(*text, operation);
  if (!fields || fields->size() < 3) return Answer::kAbsent;
  fault = Fault{operation, std::stoi((*fields)[1]), std::stoi((*fields)[2])};
  return Answer::kFound;
}

}  // namespace tunora_sim::detail

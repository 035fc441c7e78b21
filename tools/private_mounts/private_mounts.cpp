#include "tools/private_mounts/private_mounts.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace tunora_mounts {
namespace {

constexpr char kTmp[] = "/tmp";
constexpr char kVar[] = "/var";
constexpr char kServices[] = "/var/services";

// A folder to keep, held open from before the mounts: binding it back works
// from the descriptor even once its path is covered.
struct Kept {
  std::string path;  // resolved, no links
  int fd;
  dev_t dev;
  ino_t ino;
};

std::string Errno(const std::string& what) { return what + ": " + strerror(errno); }

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool SameFile(const std::string& path, dev_t dev, ino_t ino) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && status.st_dev == dev && status.st_ino == ino;
}

bool IsDirectory(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool WriteProcFile(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// Root in a namespace of its own, mapped to the caller's ids outside.
bool EnterUserNamespace(std::string& why) {
  uid_t uid = geteuid();
  gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    why = strerror(errno);
    return false;
  }
  if (!WriteProcFile("/proc/self/setgroups", "deny") ||
      !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
      !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
    why = Errno("cannot map the user ids");
    return false;
  }
  return true;
}

bool MountTmpfs(const char* where, mode_t mode, std::string& problem) {
  char options[32];
  snprintf(options, sizeof options, "mode=%04o", static_cast<unsigned>(mode & 07777));
  if (mount("tunora-private", where, "tmpfs", MS_NOSUID | MS_NODEV, options) == 0) return true;
  problem = Errno(std::string("cannot mount a tmpfs over ") + where);
  return false;
}

// mkdir -p, for mount points inside the new tmpfs mounts.
bool MakeFolders(const std::string& path, std::string& problem) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
      problem = Errno("cannot make " + prefix);
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

// Binds what fd holds (and every mount below it) at target, making the
// mount point first.
bool BindAt(int fd, const std::string& target, bool directory, std::string& problem) {
  if (directory) {
    if (!MakeFolders(target, problem)) return false;
  } else {
    std::string parent = target.substr(0, target.rfind('/'));
    if (!parent.empty() && !MakeFolders(parent, problem)) return false;
    int made = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (made < 0) {
      problem = Errno("cannot make " + target);
      return false;
    }
    close(made);
  }
  if (mount(FdPath(fd).c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0) return true;
  problem = Errno("cannot bind " + target + " back");
  return false;
}

// Brings one entry of the machine's /var (held by oldVar) back into the new one.
bool RestoreVarEntry(int oldVar, const char* name, std::string& problem) {
  struct stat status;
  if (fstatat(oldVar, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return true;  // gone meanwhile
  std::string target = std::string(kVar) + "/" + name;
  if (S_ISLNK(status.st_mode)) {
    char text[PATH_MAX];
    ssize_t length = readlinkat(oldVar, name, text, sizeof text - 1);
    if (length < 0) return true;
    text[length] = '\0';
    if (symlink(text, target.c_str()) == 0) return true;
    problem = Errno("cannot link " + target);
    return false;
  }
  int fd = openat(oldVar, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    problem = Errno("cannot open " + target);
    return false;
  }
  bool bound = BindAt(fd, target, S_ISDIR(status.st_mode), problem);
  close(fd);
  // A socket or device that cannot be bound is no loss for what runs here.
  return bound || !S_ISDIR(status.st_mode);
}

// The machine has no /var/services to mount over: /var becomes a tmpfs with
// the machine's entries bound back and an empty services folder of its own.
bool RebuildVar(std::string& problem) {
  int oldVar = open(kVar, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat status;
  if (oldVar < 0 || fstat(oldVar, &status) != 0) {
    problem = Errno("cannot open /var");
    if (oldVar >= 0) close(oldVar);
    return false;
  }
  DIR* entries = fdopendir(dup(oldVar));
  bool ok = entries != nullptr && MountTmpfs(kVar, status.st_mode, problem);
  if (entries == nullptr) problem = Errno("cannot read /var");
  while (ok) {
    errno = 0;
    struct dirent* entry = readdir(entries);
    if (entry == nullptr) break;
    std::string name = entry->d_name;
    // A services entry that is no folder (a file, a dangling link) gives way.
    if (name == "." || name == ".." || name == "services") continue;
    ok = RestoreVarEntry(oldVar, entry->d_name, problem);
  }
  if (entries != nullptr) closedir(entries);
  close(oldVar);
  if (ok && mkdir(kServices, 0755) != 0) {
    problem = Errno("cannot make /var/services");
    ok = false;
  }
  return ok;
}

bool OpenKept(const std::vector<std::string>& keep, std::vector<Kept>& kept, std::string& problem) {
  for (const std::string& path : keep) {
    char resolved[PATH_MAX];
    struct stat status;
    int fd = -1;
    if (realpath(path.c_str(), resolved) == nullptr || (fd = open(resolved, O_PATH | O_CLOEXEC)) < 0 ||
        fstat(fd, &status) != 0) {
      problem = Errno("cannot keep " + path);
      if (fd >= 0) close(fd);
      return false;
    }
    kept.push_back({resolved, fd, status.st_dev, status.st_ino});
  }
  // Outer folders first: an inner one may then be reachable through them.
  std::sort(kept.begin(), kept.end(),
            [](const Kept& a, const Kept& b) { return a.path.size() < b.path.size(); });
  return true;
}

bool CoverFixedPaths(bool servicesThere, std::string& problem) {
  // Nothing mounted from here on may show up in the machine's namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    problem = Errno("cannot make the mounts private");
    return false;
  }
  if (!MountTmpfs(kTmp, 01777, problem)) return false;
  return servicesThere ? MountTmpfs(kServices, 0755, problem) : RebuildVar(problem);
}

bool RestoreKept(const std::vector<Kept>& kept, std::string& problem) {
  for (const Kept& k : kept) {
    if (SameFile(k.path, k.dev, k.ino)) continue;
    struct stat status;
    bool directory = fstat(k.fd, &status) == 0 && S_ISDIR(status.st_mode);
    if (!BindAt(k.fd, k.path, directory, problem)) return false;
    if (!SameFile(k.path, k.dev, k.ino)) {
      problem = "cannot keep " + k.path + ": another folder shows at its path";
      return false;
    }
  }
  return true;
}

bool EnterNamespace(Outcome& outcome) {
  std::string rootWhy = "not running as root";
  std::string userWhy;
  if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0) {
    outcome.how = "a private mount namespace (as root)";
    return true;
  }
  if (geteuid() == 0) rootWhy = strerror(errno);
  if (EnterUserNamespace(userWhy)) {
    outcome.how = "a private mount namespace inside an unprivileged user namespace";
    return true;
  }
  outcome.problem =
      "needs a private mount namespace so that the machine's /tmp and /var stay untouched: "
      "run it as root, or allow unprivileged user namespaces "
      "(sysctl kernel.unprivileged_userns_clone=1 and user.max_user_namespaces > 0). "
      "Mount namespace: " +
      rootWhy + "; user namespace: " + userWhy + ".";
  return false;
}

}  // namespace

// The kept folders, checked and held open; inside the new namespace, since a
// bind takes its source from the namespace it is made in.
bool HoldKept(const std::vector<std::string>& keep, bool servicesThere, std::vector<Kept>& kept,
              std::string& problem) {
  if (!OpenKept(keep, kept, problem)) return false;
  for (const Kept& k : kept) {
    if (k.path == kTmp || k.path == kServices || (!servicesThere && k.path == kVar)) {
      problem = "cannot keep " + k.path + ": the private namespace replaces it";
      return false;
    }
  }
  return true;
}

Outcome EnterPrivateMounts(const std::vector<std::string>& keep) {
  Outcome outcome;
  const bool servicesThere = IsDirectory(kServices);
  char cwd[PATH_MAX];
  struct stat cwdStatus;
  bool haveCwd = getcwd(cwd, sizeof cwd) != nullptr && stat(cwd, &cwdStatus) == 0;

  std::vector<Kept> kept;
  if (!EnterNamespace(outcome)) {
    outcome.entered = Entered::kUnavailable;
  } else if (HoldKept(keep, servicesThere, kept, outcome.problem) &&
             CoverFixedPaths(servicesThere, outcome.problem) && RestoreKept(kept, outcome.problem)) {
    // A working folder below the old /tmp would still reach the real one.
    if (!haveCwd || !SameFile(cwd, cwdStatus.st_dev, cwdStatus.st_ino) || chdir(cwd) != 0) {
      if (chdir("/") != 0) outcome.problem = Errno("cannot change to /");
    }
    if (outcome.problem.empty()) {
      setenv("TUNORA_PRIVATE_MOUNTS", "1", 1);
      outcome.entered = Entered::kYes;
    }
  }
  for (const Kept& k : kept) close(k.fd);
  return outcome;
}

}  // namespace tunora_mounts

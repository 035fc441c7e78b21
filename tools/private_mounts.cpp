/*
 * Moves the process into its own mount namespace and covers the fixed paths with empty tmpfs
 * mounts. EnterPrivateMounts tries a plain unshare as root and otherwise goes through
 * EnterUserNamespace. MountFreshTrees must run after that, since its mounts would otherwise land
 * in the machine's namespace.
 */
#include "tools/private_mounts.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunora_tool {
namespace {

bool WriteProcFile(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A map file takes its whole text in one write, so a short write counts as failure.
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// Root in a namespace of its own, mapped to the caller's ids outside.
bool EnterUserNamespace(std::string& why) {
  // Read before unshare: inside the new, still unmapped namespace both would show the overflow id.
  uid_t uid = geteuid();
  gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    why = strerror(errno);
    return false;
  }
  // Without privilege outside, the kernel accepts gid_map only after setgroups is denied, hence
  // the order. For uid 1000 the map line is "0 1000 1": one id, 0 inside for 1000 outside.
  if (!WriteProcFile("/proc/self/setgroups", "deny") ||
      !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
      !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
    why = std::string("cannot map the user ids: ") + strerror(errno);
    return false;
  }
  return true;
}

bool IsDirectory(const char* path) {
  struct stat info;
  // lstat does not follow links, so a linked /var/services counts as absent and leads to the tmpfs
  // over /var.
  return lstat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool MountTmpfs(const char* where, const char* mode, std::string& problem) {
  std::string options = std::string("mode=") + mode;
  if (mount("tunora-demo", where, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) return true;
  problem = std::string("cannot mount a tmpfs over ") + where + ": " + strerror(errno);
  return false;
}

bool MountFreshTrees(std::string& problem) {
  // Nothing mounted from here on may show up in the machine's namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    problem = std::string("cannot make the mounts private: ") + strerror(errno);
    return false;
  }
  if (!MountTmpfs("/tmp", "1777", problem)) return false;
  if (IsDirectory("/var/services")) return MountTmpfs("/var/services", "0755", problem);
  // No mount point to cover: the namespace gets a /var of its own.
  if (!MountTmpfs("/var", "0755", problem)) return false;
  // mkdir's mode passes through the umask (022 turns 01777 into 01755), so chmod sets it again.
  if (mkdir("/var/services", 0755) != 0 || mkdir("/var/tmp", 01777) != 0 || chmod("/var/tmp", 01777) != 0) {
    problem = std::string("cannot prepare the private /var: ") + strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool EnterPrivateMounts(std::string& how, std::string& problem) {
  std::string rootWhy = "not running as root";
  std::string userWhy;
  if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0) {
    how = "a private mount namespace (as root)";
  } else {
    if (geteuid() == 0) rootWhy = strerror(errno);
    if (!EnterUserNamespace(userWhy)) {
      problem =
          "needs a private mount namespace so that the machine's /tmp and /var stay untouched: "
          "run it as root, or allow unprivileged user namespaces "
          "(sysctl kernel.unprivileged_userns_clone=1 and user.max_user_namespaces > 0). "
          "Mount namespace: " +
          rootWhy + "; user namespace: " + userWhy + ".";
      return false;
    }
    how = "a private mount namespace inside an unprivileged user namespace";
  }
  // how is already set here, so only the return value tells success.
  if (!MountFreshTrees(problem)) return false;
  // A working folder below the old /tmp would still reach the real one.
  if (chdir("/") != 0) {
    problem = std::string("cannot change to /: ") + strerror(errno);
    return false;
  }
  return true;
}

}  // namespace tunora_tool

#include "web/cgi/frame/root_helper.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "tunora_iphone.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/frame/privileges.h"

namespace tunora_web {
namespace {

// What the helper does. A request is the step's byte and its fields, each
// ended by a zero byte; a descriptor rides along where the step needs one.
enum Step : char { kCreatePlaylist = 'c', kGiveFile = 'g', kOpenProgramFile = 'o', kProgramPath = 'p' };
constexpr size_t kMaxMessage = 16 * 1024;
constexpr int kHelperSocket = 3;

std::mutex g_mutex;
int g_socket = -1;  // the program's end; -1 without a helper

bool Send(int socket, const std::string& message, int fd) {
  iovec part{const_cast<char*>(message.data()), message.size()};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) {
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    cmsghdr* rights = CMSG_FIRSTHDR(&header);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(rights), &fd, sizeof fd);
  }
  for (;;) {
    ssize_t sent = sendmsg(socket, &header, MSG_NOSIGNAL);
    if (sent == static_cast<ssize_t>(message.size())) return true;
    if (sent < 0 && errno == EINTR) continue;
    return false;
  }
}

// One message; fd gets a descriptor that came with it, or -1.
bool Receive(int socket, std::string& message, int& fd) {
  fd = -1;
  message.assign(kMaxMessage, '\0');
  iovec part{&message[0], message.size()};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  ssize_t got;
  while ((got = recvmsg(socket, &header, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int)))
      memcpy(&fd, CMSG_DATA(c), sizeof fd);
  if (got <= 0 || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
    if (fd >= 0) close(fd);
    fd = -1;
    return false;
  }
  message.resize(static_cast<size_t>(got));
  return true;
}

std::string Message(char step, const std::vector<std::string>& fields) {
  std::string message(1, step);
  for (const std::string& field : fields) message.append(field).push_back('\0');
  return message;
}

std::vector<std::string> FieldsOf(const std::string& message, size_t from) {
  std::vector<std::string> fields;
  for (size_t start = from; start < message.size();) {
    size_t end = message.find('\0', start);
    if (end == std::string::npos) break;
    fields.push_back(message.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// --- the helper's side --------------------------------------------------------

// Only a file the program made (this account's, one name) goes to another
// owner, and never to root.
std::string GiveFile(int fd, const std::vector<std::string>& fields) {
  struct stat status;
  if (fd < 0 || fields.size() != 2 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_nlink > 1 || status.st_uid != geteuid())
    return "0";
  uid_t owner = static_cast<uid_t>(strtoul(fields[0].c_str(), nullptr, 10));
  gid_t group = static_cast<gid_t>(strtoul(fields[1].c_str(), nullptr, 10));
  if (owner == 0 || group == 0) return "0";
  return GiveFileTo(fd, owner, group) ? "1" : "0";
}

// Only a file of the program's own folder, named without a further folder.
std::string OpenOwnFile(const std::vector<std::string>& fields, int& opened) {
  std::string own = ProgramPath();
  if (fields.size() != 1 || own.empty()) return std::to_string(ENOENT);
  std::string folder = own.substr(0, own.rfind('/') + 1);
  const std::string& path = fields[0];
  std::string name = path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : "";
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return std::to_string(EACCES);
  opened = OpenProgramFile(path.c_str());
  return std::to_string(opened >= 0 ? 0 : errno);
}

std::string CreatePlaylist(const std::vector<std::string>& fields) {
  if (fields.size() != 3 || fields[1].empty())
    return std::to_string(TUNORA_PLAYLIST_FAILED) + std::string(3, '\0');
  std::string name = fields[0], path;
  int result = IPhoneCreateEmptyPlaylist(name, path, fields[1], fields[2] == "1" ? 1 : 0);
  return std::to_string(result) + '\0' + name + '\0' + path + '\0';
}

[[noreturn]] void Serve(pid_t program) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != program) _exit(0);
  for (;;) {
    std::string message;
    int fd = -1;
    if (!Receive(kHelperSocket, message, fd) || message.empty()) _exit(0);
    std::vector<std::string> fields = FieldsOf(message, 1);
    std::string reply;
    int opened = -1;
    switch (message[0]) {
      case kCreatePlaylist:
        reply = CreatePlaylist(fields);
        break;
      case kGiveFile:
        reply = GiveFile(fd, fields);
        break;
      case kOpenProgramFile:
        reply = OpenOwnFile(fields, opened);
        break;
      case kProgramPath:
        reply = ProgramPath();
        break;
      default:
        _exit(1);
    }
    if (fd >= 0) close(fd);
    bool sent = Send(kHelperSocket, reply, opened);
    if (opened >= 0) close(opened);
    if (!sent) _exit(0);
  }
}

// --- the program's side -------------------------------------------------------

// The helper's reply, or nothing when it is gone (then the step fails).
std::optional<std::string> Ask(const std::string& message, int fd, int* received = nullptr) {
  std::lock_guard<std::mutex> hold(g_mutex);
  std::string reply;
  int got = -1;
  if (g_socket < 0 || !Send(g_socket, message, fd) || !Receive(g_socket, reply, got)) {
    if (g_socket >= 0) TUNORA_WEB_LOG("the root helper does not answer");
    return std::nullopt;
  }
  if (received != nullptr) {
    *received = got;
  } else if (got >= 0) {
    close(got);
  }
  return reply;
}

}  // namespace

void StartRootHelper() {
  if (g_socket >= 0 || !CanRaisePrivileges()) return;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    LogAt(__FILE__, __LINE__, "socketpair failed: %s; the program stops", strerror(errno));
    _exit(1);
  }
  pid_t program = getpid();
  pid_t helper = fork();
  if (helper < 0) {
    LogAt(__FILE__, __LINE__, "fork failed: %s; the program stops", strerror(errno));
    _exit(1);
  }
  if (helper == 0) {
    // Nothing of the program's but its error log: not the listening socket,
    // not a request's.
    int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0 || dup2(ends[1], kHelperSocket) != kHelperSocket || dup2(nothing, STDIN_FILENO) < 0 ||
        dup2(nothing, STDOUT_FILENO) < 0)
      _exit(1);
    close_range(kHelperSocket + 1, ~0U, 0);
    Serve(program);
  }
  close(ends[1]);
  g_socket = ends[0];
}

bool RootHelperRunning() { return g_socket >= 0; }

int CreateEmptyPlaylist(std::string& name, std::string& path, const std::string& user, int shared) {
  if (!RootHelperRunning()) return IPhoneCreateEmptyPlaylist(name, path, user, shared);
  std::optional<std::string> reply = Ask(Message(kCreatePlaylist, {name, user, shared ? "1" : "0"}), -1);
  if (!reply) return TUNORA_PLAYLIST_FAILED;
  std::vector<std::string> fields = FieldsOf(*reply, 0);
  if (fields.size() != 3) return TUNORA_PLAYLIST_FAILED;
  name = fields[1];
  path = fields[2];
  return atoi(fields[0].c_str());
}

std::optional<bool> HelperGivesFileTo(int fd, uid_t owner, gid_t group) {
  if (!RootHelperRunning()) return std::nullopt;
  std::optional<std::string> reply =
      Ask(Message(kGiveFile, {std::to_string(owner), std::to_string(group)}), fd);
  return reply && *reply == "1";
}

std::optional<int> HelperOpensProgramFile(const char* path) {
  if (!RootHelperRunning()) return std::nullopt;
  int fd = -1;
  std::optional<std::string> reply = Ask(Message(kOpenProgramFile, {path}), -1, &fd);
  int error = reply ? atoi(reply->c_str()) : EACCES;
  if (fd >= 0 && error == 0) return fd;
  if (fd >= 0) close(fd);
  errno = error != 0 ? error : EACCES;
  return -1;
}

std::optional<std::string> HelperProgramPath() {
  if (!RootHelperRunning()) return std::nullopt;
  return Ask(std::string(1, kProgramPath), -1).value_or("");
}

}  // namespace tunora_web

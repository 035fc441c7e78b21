#include "cgi_runner.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace tunora_test {

std::vector<std::string> CgiVariables(const CgiRequest& request,
                                      const std::map<std::string, std::string>& server) {
  std::map<std::string, std::string> variables = server;
  variables["GATEWAY_INTERFACE"] = "CGI/1.1";
  variables["SERVER_PROTOCOL"] = "HTTP/1.1";
  variables["REQUEST_METHOD"] = request.method;
  variables["QUERY_STRING"] = request.query;
  variables["REMOTE_ADDR"] = "127.0.0.1";
  variables["HTTP_HOST"] = kTestHost;
  variables["SCRIPT_NAME"] = "/3rdparty/Tunora/webUI/test.cgi";
  if (!request.pathInfo.empty()) variables["PATH_INFO"] = request.pathInfo;
  if (!request.cookie.empty()) variables["HTTP_COOKIE"] = request.cookie;
  if (request.sameOrigin) variables["HTTP_ORIGIN"] = std::string("http://") + kTestHost;
  if (request.method == "POST") {
    variables["CONTENT_LENGTH"] = std::to_string(request.body.size());
    variables["CONTENT_TYPE"] = "application/x-www-form-urlencoded";
  }
  for (const auto& [name, value] : request.variables) variables[name] = value;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (getenv(name) != nullptr && variables.count(name) == 0) variables[name] = getenv(name);
  std::vector<std::string> lines;
  for (const auto& [name, value] : variables) lines.push_back(name + "=" + value);
  return lines;
}

void ParseCgiOutput(const std::string& output, CgiAnswer& answer) {
  size_t end = output.find("\r\n\r\n");
  size_t skip = 4;
  if (end == std::string::npos) {
    end = output.find("\n\n");
    skip = 2;
  }
  if (end == std::string::npos) throw std::runtime_error("no header block in: " + output.substr(0, 200));
  std::string block = output.substr(0, end);
  answer.body = output.substr(end + skip);
  answer.status = 200;
  for (size_t start = 0; start <= block.size();) {
    size_t stop = block.find('\n', start);
    if (stop == std::string::npos) stop = block.size();
    std::string line = block.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) answer.headers.push_back(line);
    if (strncasecmp(line.c_str(), "Status:", 7) == 0) answer.status = std::stoi(line.substr(7));
    start = stop + 1;
  }
}

namespace {

// Starts the program with these descriptors as its standard input, output
// and error. posix_spawn and not fork: the test forks from several threads
// at once, and a forked child that allocated before its exec could wait
// for ever on an allocator lock another thread held at the fork (seen
// under the sanitizers, whose allocator has no fork handlers).
pid_t Spawn(const std::string& program, const CgiRequest& request,
            const std::map<std::string, std::string>& environment, int in, int out, int err) {
  std::string path = program[0] == '/' ? program : std::string(TUNORA_CGI_DIR) + "/" + program;
  std::vector<std::string> variables = CgiVariables(request, environment);
  std::vector<char*> envp;
  for (std::string& line : variables) envp.push_back(line.data());
  envp.push_back(nullptr);
  char* argv[] = {path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) throw std::runtime_error("posix_spawn_file_actions_init");
  int prepared = posix_spawn_file_actions_adddup2(&actions, in, 0);
  if (prepared == 0) prepared = posix_spawn_file_actions_adddup2(&actions, out, 1);
  if (prepared == 0) prepared = posix_spawn_file_actions_adddup2(&actions, err, 2);
  pid_t child = -1;
  int spawned =
      prepared == 0 ? posix_spawn(&child, path.c_str(), &actions, nullptr, argv, envp.data()) : prepared;
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("posix_spawn " + path + ": " + strerror(spawned));
  return child;
}

// Waits for the child's end until deadline; kills it then. Whether it ended
// by itself.
bool Reap(pid_t child, std::chrono::steady_clock::time_point deadline, int& status) {
  for (;;) {
    pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return true;
    if (ended < 0 && errno != EINTR) return true;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(child, SIGKILL);
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return false;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  // The child wrote through the same open file and moved its shared offset, so reading has to
  // start over from 0.
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  return text;
}

}  // namespace

std::string CgiAnswer::Header(const std::string& name) const {
  std::vector<std::string> values = HeadersNamed(name);
  return values.empty() ? "" : values.front();
}

// The colon must follow right after the name, so `Set` does not match `Set-Cookie: ...`. One space
// after the colon is dropped, further ones stay.
std::vector<std::string> CgiAnswer::HeadersNamed(const std::string& name) const {
  std::vector<std::string> values;
  for (const std::string& line : headers)
    if (line.size() > name.size() && line[name.size()] == ':' &&
        strncasecmp(line.c_str(), name.c_str(), name.size()) == 0)
      values.push_back(line.substr(name.size() + 1 + (line[name.size() + 1] == ' ' ? 1 : 0)));
  return values;
}

int StartCgi(const std::string& program, const CgiRequest& request,
             const std::map<std::string, std::string>& environment) {
  int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) throw std::runtime_error("/dev/null");
  pid_t child = Spawn(program, request, environment, nothing, nothing, nothing);
  close(nothing);
  return child;
}

CgiAnswer RunCgi(const std::string& program, const CgiRequest& request,
                 const std::map<std::string, std::string>& environment) {
  using std::chrono::steady_clock;
  int input[2], output[2];
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  int errors = memfd_create("cgi-errors", MFD_CLOEXEC);
  if (errors < 0) throw std::runtime_error("memfd_create");
  pid_t child = Spawn(program, request, environment, input[0], output[1], errors);
  close(input[0]);
  close(output[1]);
  // A program that reads less than the body must not block this writer.
  signal(SIGPIPE, SIG_IGN);
  std::string output_text;
  size_t written = 0;
  if (request.method != "POST" || request.body.empty()) {
    close(input[1]);
    input[1] = -1;
  }
  // A program that goes quiet for the whole patience is stuck: it is
  // killed, and the call fails instead of waiting for ctest's timeout.
  const auto patience = std::chrono::duration_cast<std::chrono::milliseconds>(request.patience);
  auto deadline = steady_clock::now() + patience;
  bool quiet = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) {
      quiet = true;
      break;
    }
    pollfd fds[2] = {{output[0], POLLIN, 0}, {input[1], POLLOUT, 0}};
    int ready = poll(fds, input[1] >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      quiet = ready == 0;
      break;
    }
    deadline = steady_clock::now() + patience;
    if (input[1] >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(input[1], request.body.data() + written, request.body.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n <= 0 || written == request.body.size()) {
        close(input[1]);
        input[1] = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char buffer[65536];
      ssize_t n = read(output[0], buffer, sizeof buffer);
      if (n <= 0) break;
      output_text.append(buffer, static_cast<size_t>(n));
    }
  }
  if (input[1] >= 0) close(input[1]);
  close(output[0]);
  int status = 0;
  bool ended = Reap(child, quiet ? steady_clock::now() : steady_clock::now() + patience, status);
  std::string errorText = ReadAll(errors);
  close(errors);
  if (quiet || !ended)
    throw std::runtime_error(program + " did not answer within " + std::to_string(patience.count()) +
                             " ms and was killed; its errors: " + errorText.substr(0, 2000));
  CgiAnswer answer;
  answer.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  answer.errors = errorText;
  ParseCgiOutput(output_text, answer);
  return answer;
}

CgiRequest CrossSitePost(const std::string& body, const std::string& cookie) {
  CgiRequest request;
  request.method = "POST";
  request.body = body;
  request.cookie = cookie;
  request.sameOrigin = false;
  return request;
}

std::string FormEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // unsigned char keeps bytes from 0x80 up positive: in é the byte 0xC3 gives kHex[12] and
  // kHex[3], hence %C3.
  for (unsigned char c : text) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
      encoded += static_cast<char>(c);
    else if (c == ' ')
      encoded += '+';
    else
      encoded += std::string("%") + kHex[c >> 4] + kHex[c & 15];
  }
  return encoded;
}

}  // namespace tunora_test

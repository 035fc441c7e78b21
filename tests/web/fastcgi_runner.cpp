#include "fastcgi_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "fastcgi_client.h"

namespace tunora_test {

FastCgiWorker::FastCgiWorker(const std::string& program,
                             const std::map<std::string, std::string>& environment) {
  char folder[] = "/tmp/fastcgi-worker-XXXXXX";
  if (mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp");
  folder_ = folder;
  socket_ = folder_ + "/socket";
  int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path, socket_.c_str(), socket_.size() + 1);
  if (listening < 0 || bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listening, 64) != 0)
    throw std::runtime_error("cannot listen at " + socket_);
  errors_ = memfd_create("worker-errors", MFD_CLOEXEC);
  int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (errors_ < 0 || nothing < 0) throw std::runtime_error("memfd_create or /dev/null");

  std::string path = program[0] == '/' ? program : std::string(TUNORA_CGI_DIR) + "/" + program;
  std::vector<std::string> variables;
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (getenv(name) != nullptr && environment.count(name) == 0)
      variables.push_back(name + std::string("=") + getenv(name));
  std::vector<char*> envp;
  for (std::string& line : variables) envp.push_back(line.data());
  envp.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    dup2(listening, 0);
    dup2(nothing, 1);
    dup2(errors_, 2);
    char* argv[] = {path.data(), nullptr};
    execve(path.c_str(), argv, envp.data());
    _exit(127);
  }
  close(listening);
  close(nothing);
}

FastCgiWorker::~FastCgiWorker() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (errors_ >= 0) close(errors_);
  unlink(socket_.c_str());
  rmdir(folder_.c_str());
}

CgiAnswer FastCgiWorker::Run(const CgiRequest& request, const std::map<std::string, std::string>& server,
                             const std::function<void()>& whileAnswering) {
  std::vector<std::pair<std::string, std::string>> params;
  for (const std::string& line : CgiVariables(request, server)) {
    size_t equals = line.find('=');
    params.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  FastCgiExchange exchange =
      FastCgiRequest(socket_, params, request.method == "POST" ? request.body : "", 30000, whileAnswering);
  CgiAnswer answer;
  answer.errors = exchange.errors;
  answer.exitCode = exchange.ended ? exchange.appStatus : -1;
  if (!exchange.output.empty()) ParseCgiOutput(exchange.output, answer);
  return answer;
}

bool FastCgiWorker::Alive() {
  if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) != 0) pid_ = -1;
  return pid_ > 0;
}

bool FastCgiWorker::ExitsCleanlyWithin(int timeoutMs) {
  for (int waited = 0; pid_ > 0 && waited <= timeoutMs; waited += 10) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    usleep(10000);
  }
  return false;
}

std::string FastCgiWorker::Errors() const {
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    ssize_t got = pread(errors_, buffer, sizeof buffer, at);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    at += got;
  }
  return text;
}

}  // namespace tunora_test

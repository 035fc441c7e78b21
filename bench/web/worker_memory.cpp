// Drives one FastCGI worker over its socket with the same request many
// times and reports the worker's resident memory and open descriptors at
// checkpoints: what a long-lived worker must keep flat. The worker is
// started here as a process manager starts one (a listening Unix socket as
// its standard input), with the settings of the environment given.
//
//   worker_memory PROGRAM REQUESTS CHECKPOINT... -- NAME=VALUE...
//
// NAME=VALUE are the request's variables (REQUEST_METHOD, QUERY_STRING,
// HTTP_COOKIE, ...; REQUEST_BODY is sent as the body). Prints one line per
// checkpoint, "requests rss_kib fds", and fails when any answer is not 200
// or 206 or the worker stops.
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "fastcgi_client.h"

namespace {

// Every variable of this process whose name begins with TUNORA_, and PATH:
// the worker's settings, as its process manager gives them.
std::vector<std::string> WorkerEnvironment() {
  std::vector<std::string> lines;
  for (char** line = environ; *line != nullptr; ++line)
    if (strncmp(*line, "TUNORA_", 7) == 0 || strncmp(*line, "PATH=", 5) == 0) lines.push_back(*line);
  return lines;
}

pid_t StartWorker(const std::string& program, const std::string& socketPath) {
  int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  if (listening < 0 || bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listening, 64) != 0)
    throw std::runtime_error("cannot listen at " + socketPath);
  std::vector<std::string> variables = WorkerEnvironment();
  std::vector<char*> envp;
  for (std::string& line : variables) envp.push_back(line.data());
  envp.push_back(nullptr);
  std::string path = program;
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    dup2(listening, 0);
    char* argv[] = {path.data(), nullptr};
    execve(path.c_str(), argv, envp.data());
    _exit(127);
  }
  close(listening);
  return child;
}

long ResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

long OpenDescriptors(pid_t pid) {
  DIR* folder = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (folder == nullptr) return -1;
  long count = 0;
  while (dirent* entry = readdir(folder))
    if (entry->d_name[0] != '.') ++count;
  closedir(folder);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto separator = std::find(args.begin(), args.end(), "--");
  if (args.size() < 3 || separator == args.end() || separator - args.begin() < 3) {
    fprintf(stderr, "usage: worker_memory PROGRAM REQUESTS CHECKPOINT... -- NAME=VALUE...\n");
    return 2;
  }
  const std::string program = args[0];
  const long requests = strtol(args[1].c_str(), nullptr, 10);
  std::set<long> checkpoints;
  for (auto at = args.begin() + 2; at != separator; ++at)
    checkpoints.insert(strtol(at->c_str(), nullptr, 10));
  std::vector<std::pair<std::string, std::string>> params;
  std::string body;
  for (auto at = separator + 1; at != args.end(); ++at) {
    size_t equals = at->find('=');
    if (equals == std::string::npos) continue;
    if (at->compare(0, equals, "REQUEST_BODY") == 0)
      body = at->substr(equals + 1);
    else
      params.emplace_back(at->substr(0, equals), at->substr(equals + 1));
  }
  if (!body.empty()) params.emplace_back("CONTENT_LENGTH", std::to_string(body.size()));

  char folder[] = "/tmp/worker-memory-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  std::string socketPath = std::string(folder) + "/socket";
  int status = 0;
  pid_t worker = -1;
  try {
    worker = StartWorker(program, socketPath);
    for (long done = 1; done <= requests; ++done) {
      tunora_test::FastCgiExchange answer = tunora_test::FastCgiRequest(socketPath, params, body);
      bool good = answer.ended &&
                  (answer.output.rfind("Status: 200", 0) == 0 || answer.output.rfind("Status: 206", 0) == 0);
      if (!good) {
        fprintf(stderr, "worker_memory: request %ld of %s: %s\n", done, program.c_str(),
                answer.output.substr(0, answer.output.find("\r\n\r\n")).c_str());
        status = 1;
        break;
      }
      if (checkpoints.count(done) != 0) {
        // libfcgi closes the connection once this side has closed too:
        // give it the moment, so the count is of a worker between requests.
        usleep(50 * 1000);
        printf("%ld %ld %ld\n", done, ResidentKib(worker), OpenDescriptors(worker));
      }
      fflush(stdout);
    }
  } catch (const std::exception& error) {
    fprintf(stderr, "worker_memory: %s\n", error.what());
    status = 1;
  }
  if (worker > 0) {
    kill(worker, SIGTERM);
    waitpid(worker, nullptr, 0);
  }
  unlink(socketPath.c_str());
  rmdir(folder);
  return status;
}

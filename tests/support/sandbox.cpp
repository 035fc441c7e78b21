#include "sandbox.h"

#include <ftw.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

namespace tunora_test {

ChildResult RunInChild(const std::function<std::string()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {-1, "pipe failed"};
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return {-1, "fork failed"};
  if (pid == 0) {
    close(pipeFds[0]);
    std::string failure = body();
    if (!failure.empty()) {
      ssize_t written = write(pipeFds[1], failure.data(), failure.size());
      (void)written;
    }
    close(pipeFds[1]);
    _exit(failure.empty() ? 0 : 1);
  }
  close(pipeFds[1]);
  std::string failure;
  char chunk[512];
  ssize_t got;
  while ((got = read(pipeFds[0], chunk, sizeof chunk)) > 0) failure.append(chunk, static_cast<size_t>(got));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {code, failure};
}

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/tunora-test.XXXXXX";
  char buffer[4096];
  snprintf(buffer, sizeof buffer, "%s", pattern.c_str());
  if (mkdtemp(buffer) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed: " << strerror(errno);
    return;
  }
  path_ = buffer;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  nftw(
      path_.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

}  // namespace tunora_test

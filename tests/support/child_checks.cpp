/*
 * Forks a child, runs checks in it and brings its failures back through a pipe as text. If the
 * pipe or the fork fails, pid_ stays below 1 and Wait reports that.
 */
#include "child_checks.h"

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tunora_test {

CheckedChild::CheckedChild(const std::function<void(ChildChecks&)>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  fflush(nullptr);  // nothing buffered is written twice
  pid_ = fork();
  if (pid_ < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return;
  }
  if (pid_ == 0) {
    close(pipeFds[0]);
    ChildChecks checks;
    body(checks);
    const std::string& failures = checks.failures();
    for (size_t done = 0; done < failures.size();) {
      ssize_t wrote = write(pipeFds[1], failures.data() + done, failures.size() - done);
      if (wrote <= 0) break;
      done += static_cast<size_t>(wrote);
    }
    // Skips the exit handlers and static destructors inherited from the test program.
    _exit(failures.empty() ? 0 : 1);
  }
  // While the parent held this end open, its read would never see the end.
  close(pipeFds[1]);
  failures_ = pipeFds[0];
}

CheckedChild::~CheckedChild() {
  if (pid_ > 0) Wait();
}

ChildResult CheckedChild::Wait() {
  if (pid_ <= 0) return {-1, "the child could not be started"};
  std::string failure;
  char chunk[512];
  // Reads before waiting, as a child blocked on a full pipe would never exit.
  for (ssize_t got; (got = read(failures_, chunk, sizeof chunk)) > 0;)
    failure.append(chunk, static_cast<size_t>(got));
  close(failures_);
  int status = 0;
  waitpid(pid_, &status, 0);
  // Keeps the destructor from waiting a second time.
  pid_ = -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), failure};
}

void CheckedChild::ExpectPassed() {
  ChildResult result = Wait();
  EXPECT_EQ(result.exitCode, 0) << result.failure;
  EXPECT_EQ(result.failure, "");
}

}  // namespace tunora_test

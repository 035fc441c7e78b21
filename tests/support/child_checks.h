// Checks made in a forked child: for work that changes process-wide state
// (effective ids, umask, environment) or runs beside other processes.
//
// The EXPECT macros cannot be used there, since their failures would die with
// the child. The child records its failures in ChildChecks instead, and they
// come back to the test as one text.
#ifndef TUNORA_TESTS_SUPPORT_CHILD_CHECKS_H
#define TUNORA_TESTS_SUPPORT_CHILD_CHECKS_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>

namespace tunora_test {

class ChildChecks {
 public:
  // Each records a failure under what and tells whether the check held, so
  // that a child can stop where going on makes no sense.
  template <typename A, typename B>
  bool Equal(const char* what, const A& got, const B& want) {
    if (got == want) return true;
    failures_ += std::string(what) + ": got " + ::testing::PrintToString(got) + ", want " +
                 ::testing::PrintToString(want) + "\n";
    return false;
  }
  bool True(const char* what, bool value) {
    if (!value) failures_ += std::string(what) + ": false\n";
    return value;
  }
  const std::string& failures() const { return failures_; }

 private:
  std::string failures_;
};

struct ChildResult {
  int exitCode;         // the child's exit status, or 128 + signal
  std::string failure;  // the child's failed checks, empty when all held
};

// A forked child that runs body with checks of its own and exits: 0 when
// every check held, 1 otherwise.
class CheckedChild {
 public:
  explicit CheckedChild(const std::function<void(ChildChecks&)>& body);
  ~CheckedChild();  // waits for a child nobody waited for
  CheckedChild(const CheckedChild&) = delete;
  CheckedChild& operator=(const CheckedChild&) = delete;

  // Waits for the child and gives what it reported.
  ChildResult Wait();
  // Waits for the child; its failed checks and a non-zero exit fail the test.
  void ExpectPassed();

 private:
  pid_t pid_ = -1;
  int failures_ = -1;  // read end of the pipe the child reports on
};

// Runs body in a forked child and waits; the child's failures are the test's.
inline void ExpectChildPasses(const std::function<void(ChildChecks&)>& body) {
  CheckedChild(body).ExpectPassed();
}

}  // namespace tunora_test

#endif

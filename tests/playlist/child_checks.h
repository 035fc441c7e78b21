// Comparisons inside a forked child, reported back as one text.
#ifndef TUNORA_TESTS_PLAYLIST_CHILD_CHECKS_H
#define TUNORA_TESTS_PLAYLIST_CHILD_CHECKS_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sandbox.h"

namespace tunora_test {

class ChildChecks {
 public:
  template <typename A, typename B>
  void Equal(const char* what, const A& got, const B& want) {
    if (got == want) return;
    failures_ += std::string(what) + ": got " + ::testing::PrintToString(got) + ", want " +
                 ::testing::PrintToString(want) + "\n";
  }
  void True(const char* what, bool value) {
    if (!value) failures_ += std::string(what) + ": false\n";
  }
  const std::string& failures() const { return failures_; }

 private:
  std::string failures_;
};

// Runs body in a forked child; the child's failures become the test's.
inline void ExpectChildPasses(const std::function<std::string()>& body) {
  ChildResult child = RunInChild(body);
  EXPECT_EQ(child.exitCode, 0) << child.failure;
}

}  // namespace tunora_test

#endif

// Helpers for tests that touch the fixed system paths or need root.
#ifndef TUNORA_TESTS_SANDBOX_H
#define TUNORA_TESTS_SANDBOX_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace tunora_test {

// True inside the private mount namespace of tunora-private-run.
inline bool InSandbox() { return getenv("TUNORA_PRIVATE_MOUNTS") != nullptr; }

// Skips the current test unless it runs in the sandbox: tests never fall
// back to the machine's real /tmp and /var.
#define TUNORA_REQUIRE_SANDBOX()                                                        \
  do {                                                                                  \
    if (!::tunora_test::InSandbox())                                                    \
      GTEST_SKIP() << "needs the private /tmp and /var/services of tunora-private-run"; \
  } while (0)

// Skips the current test unless the process is (really) root.
#define TUNORA_REQUIRE_ROOT()                                                            \
  do {                                                                                   \
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch and regain effective ids"; \
  } while (0)

// A fresh folder, removed with its contents at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace tunora_test

#endif

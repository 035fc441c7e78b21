/*
 * Creates a uniquely named folder below TMPDIR, or /tmp, and deletes the tree again; a failed
 * creation leaves the path empty, which the destructor skips.
 */
#include "sandbox.h"

#include <ftw.h>
#include <stdio.h>
#include <string.h>

namespace tunora_test {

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
  // Contents go before their folder, and links are removed, not followed.
  nftw(
      path_.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

}  // namespace tunora_test

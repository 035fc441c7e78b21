/*
 * Counts the wrapped allocation calls while armed is set and returns null for the one whose index
 * equals failAtCall; the rest reach the real functions. ForEachAllocationFailure resets this
 * shared state before each run and disarms it before check, so allocations made by check are
 * neither counted nor failed.
 */
#include "failing_alloc.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
char* __real_strdup(const char* text);
}

namespace {

bool armed = false;
long failAtCall = -1;
long counted = 0;
bool failed = false;

// True when this call is the one to fail.
bool FailThisCall() {
  if (!armed) return false;
  // Counting starts at 0, so failAtCall 2 lets two calls through, fails the third and lets later
  // ones succeed.
  if (counted++ != failAtCall) return false;
  failed = true;
  return true;
}

}  // namespace

extern "C" {
void* __wrap_malloc(size_t size) { return FailThisCall() ? nullptr : __real_malloc(size); }
void* __wrap_calloc(size_t count, size_t size) {
  return FailThisCall() ? nullptr : __real_calloc(count, size);
}
char* __wrap_strdup(const char* text) { return FailThisCall() ? nullptr : __real_strdup(text); }
}

namespace tunora_test {

void ForEachAllocationFailure(const std::function<void()>& call,
                              const std::function<void(bool failed)>& check) {
  for (long failAt = 0;; ++failAt) {
    SCOPED_TRACE("allocation " + std::to_string(failAt) + " fails");
    failAtCall = failAt;
    counted = 0;
    failed = false;
    armed = true;
    call();
    armed = false;
    const bool hit = failed;
    check(hit);
    // With three allocations in call, runs 0 to 2 each fail one and run 3 hits nothing, which ends
    // the loop.
    if (!hit) return;
  }
}

}  // namespace tunora_test

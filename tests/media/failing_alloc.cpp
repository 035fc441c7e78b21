#include "failing_alloc.h"

#include <stdlib.h>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
}

namespace {

bool armed = false;
long failAtCall = -1;
long counted = 0;
bool failed = false;

// True when this call is the one to fail.
bool FailThisCall() {
  if (!armed) return false;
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
}

namespace tunora_test {

void ArmAllocationFailure(long failAt) {
  failAtCall = failAt;
  counted = 0;
  failed = false;
  armed = true;
}

long DisarmAllocationFailure() {
  armed = false;
  return counted;
}

bool AllocationFailed() { return failed; }

}  // namespace tunora_test

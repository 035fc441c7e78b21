// Allocation failures on demand, for the library's own malloc and calloc.
//
// The test executable links with --wrap=malloc and --wrap=calloc, so every
// call of the two inside the objects linked into it (the library's archive
// above all) passes through here, while the platform stand-in, the C++
// runtime and libc itself keep the real allocator. The real one is the
// sanitizer's in the sanitizer build, so leaks still show.
#ifndef TUNORA_TESTS_MEDIA_FAILING_ALLOC_H
#define TUNORA_TESTS_MEDIA_FAILING_ALLOC_H

#include <stddef.h>

namespace tunora_test {

// From now on, count malloc and calloc calls and fail the one numbered
// failAt (0 = the next one); all others succeed. A negative failAt only counts.
void ArmAllocationFailure(long failAt);

// Stops counting and failing; returns how many calls were counted.
long DisarmAllocationFailure();

// True when the armed failure has happened.
bool AllocationFailed();

}  // namespace tunora_test

#endif

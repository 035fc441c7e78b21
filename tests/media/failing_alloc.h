// Allocation failures on demand, for the library's own malloc, calloc and
// strdup.
//
// The test executable links with --wrap=malloc, --wrap=calloc and
// --wrap=strdup, so every call of the three inside the objects linked into
// it (the library's archive above all) passes through here, while the
// platform stand-in, the C++ runtime and libc itself keep the real
// allocator. The real one is the sanitizer's in the sanitizer build, so
// leaks still show.
#ifndef TUNORA_TESTS_MEDIA_FAILING_ALLOC_H
#define TUNORA_TESTS_MEDIA_FAILING_ALLOC_H

#include <functional>

namespace tunora_test {

// Runs call with its first allocation failing, then with its second failing,
// and so on, until a run makes no allocation fail: that last run is the one
// in which every allocation succeeded. Only call itself runs with the failing
// allocator; check runs after each call, with failed telling whether that
// run met its failure, and the run's number traced.
void ForEachAllocationFailure(const std::function<void()>& call,
                              const std::function<void(bool failed)>& check);

}  // namespace tunora_test

#endif

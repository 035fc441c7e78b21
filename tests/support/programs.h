// Programs run by the tests and benchmarks: encoders, taggers, the host
// tool and the programs it is compared with.
#ifndef TUNORA_TESTS_SUPPORT_PROGRAMS_H
#define TUNORA_TESTS_SUPPORT_PROGRAMS_H

#include <string>
#include <vector>

namespace tunora_test {

// True when program is an executable file in a folder of PATH.
bool OnPath(const std::string& program);

// Runs argv[0] (from PATH unless it holds a slash) with its output
// discarded; true when it exits 0.
bool RunQuietly(const std::vector<std::string>& argv);

}  // namespace tunora_test

#endif

// Failures of the stream calls on demand. The test executable defines
// fseeko64 and ftello64, so the library's calls come here first and go on
// to the C library unless a failure is armed.
#ifndef TUNORA_TESTS_MP3_STDIO_FAULTS_H
#define TUNORA_TESTS_MP3_STDIO_FAULTS_H

#include <stdint.h>

namespace mp3_test {

struct StdioFaults {
  int64_t failSeekSetTo = -1;  // an fseeko64 to this offset from the start fails
  bool failSeekEnd = false;    // fseeko64 to the end fails
  bool failTell = false;       // ftello64 gives -1
  int seeks = 0;               // fseeko64 calls seen, failed ones included
};

// The armed failures; reset by ScopedStdioFaults.
StdioFaults& Faults();

// Clears the failures and counts for its lifetime.
class ScopedStdioFaults {
 public:
  ScopedStdioFaults() { Faults() = StdioFaults(); }
  ~ScopedStdioFaults() { Faults() = StdioFaults(); }
  StdioFaults* operator->() { return &Faults(); }
};

}  // namespace mp3_test

#endif

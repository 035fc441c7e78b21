#include "stdio_faults.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

namespace mp3_test {

StdioFaults& Faults() {
  static StdioFaults faults;
  return faults;
}

namespace {

template <class Function>
Function Next(const char* name) {
  // RTLD_NEXT skips this executable's own definition; finding that one would make the wrapper call
  // itself without end.
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) abort();
  return reinterpret_cast<Function>(symbol);
}

}  // namespace
}  // namespace mp3_test

extern "C" int fseeko64(FILE* stream, off64_t offset, int whence) {
  using Seek = int (*)(FILE*, off64_t, int);
  static const Seek next = mp3_test::Next<Seek>("fseeko64");
  mp3_test::StdioFaults& faults = mp3_test::Faults();
  ++faults.seeks;
  // With failSeekSetTo at 6, SEEK_SET to 6 fails but SEEK_CUR by 6 passes.
  if ((whence == SEEK_END && faults.failSeekEnd) || (whence == SEEK_SET && offset == faults.failSeekSetTo)) {
    errno = EIO;
    return -1;
  }
  return next(stream, offset, whence);
}

extern "C" off64_t ftello64(FILE* stream) {
  using Tell = off64_t (*)(FILE*);
  static const Tell next = mp3_test::Next<Tell>("ftello64");
  if (mp3_test::Faults().failTell) {
    errno = EIO;
    return -1;
  }
  return next(stream);
}

/*
 * Swaps descriptor 1 for a memory file and back, reading out what arrived meanwhile; saved_ is -1
 * whenever no redirection is in force.
 */
#include "tools/stdout_capture.h"

#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tunora_tool {

StdoutCapture::StdoutCapture() {
  // Text buffered earlier must still reach the real output.
  fflush(stdout);
  // An anonymous memory file: nothing lands on disk or in /tmp.
  memory_ = memfd_create("tunora-stdout", MFD_CLOEXEC);
  if (memory_ < 0) return;
  saved_ = dup(STDOUT_FILENO);
  if (saved_ < 0 || dup2(memory_, STDOUT_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    saved_ = -1;
    close(memory_);
    memory_ = -1;
  }
}

StdoutCapture::~StdoutCapture() { Finish(); }

std::string StdoutCapture::Finish() {
  std::string captured;
  if (saved_ < 0) return captured;
  // Buffered text must land in the memory file before the descriptor is switched back.
  fflush(stdout);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
  saved_ = -1;
  char buffer[4096];
  ssize_t got;
  // Writing left the shared offset at the end.
  lseek(memory_, 0, SEEK_SET);
  while ((got = read(memory_, buffer, sizeof buffer)) > 0) captured.append(buffer, static_cast<size_t>(got));
  close(memory_);
  memory_ = -1;
  return captured;
}

}  // namespace tunora_tool

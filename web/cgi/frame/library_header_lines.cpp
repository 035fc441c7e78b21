#include "web/cgi/frame/library_header_lines.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

#include "web/cgi/frame/log.h"

namespace tunora_web {
namespace {

// Standard output moved to a memory file while it lives, and back.
class CaughtOutput {
 public:
  CaughtOutput() {
    fflush(stdout);
    file_ = memfd_create("library-output", MFD_CLOEXEC);
    saved_ = file_ >= 0 ? dup(STDOUT_FILENO) : -1;
    if (saved_ < 0 || dup2(file_, STDOUT_FILENO) < 0) {
      std::string why = strerror(errno);
      Close();
      throw std::runtime_error("the library's output cannot be caught: " + why);
    }
  }
  ~CaughtOutput() { Close(); }
  CaughtOutput(const CaughtOutput&) = delete;
  CaughtOutput& operator=(const CaughtOutput&) = delete;

  // Standard output back; what was printed.
  std::string Take() {
    fflush(stdout);
    Restore();
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
      ssize_t got = pread(file_, buffer, sizeof buffer, at);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      text.append(buffer, static_cast<size_t>(got));
      at += got;
    }
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    // Standard output must never stay on the memory file.
    if (dup2(saved_, STDOUT_FILENO) < 0) {
      TUNORA_WEB_LOG("dup2 (standard output back) failed: %s; the program stops", strerror(errno));
      _exit(1);
    }
    close(saved_);
    saved_ = -1;
  }
  void Close() {
    fflush(stdout);
    Restore();
    if (file_ >= 0) close(file_);
    file_ = -1;
  }

  int file_ = -1;
  int saved_ = -1;
};

bool IsHeaderLine(const std::string& line) {
  size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i)
    if (!(isalnum(static_cast<unsigned char>(line[i])) || line[i] == '-')) return false;
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
  return true;
}

}  // namespace

std::vector<std::string> HeaderLinesPrintedBy(const std::function<void()>& call) {
  std::string text;
  {
    CaughtOutput caught;
    call();
    text = caught.Take();
  }
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (IsHeaderLine(line))
      lines.push_back(line);
    else if (!line.empty())
      TUNORA_WEB_LOG("the library printed a line that is no header; left out");
    start = end + 1;
  }
  return lines;
}

}  // namespace tunora_web

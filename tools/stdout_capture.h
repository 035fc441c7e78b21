// Catches what a library call writes to standard output, such as the
// login's CGI header line, so the tool can show it in its own layout.
#ifndef TUNORA_TOOLS_STDOUT_CAPTURE_H
#define TUNORA_TOOLS_STDOUT_CAPTURE_H

#include <string>

namespace tunora_tool {

class StdoutCapture {
 public:
  // Redirects standard output (descriptor and stdio buffer) into memory.
  StdoutCapture();
  // Puts standard output back, if Finish has not.
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // False when the redirection could not be set up; the call then writes to
  // the real standard output.
  bool active() const { return saved_ >= 0; }

  // Restores standard output and returns everything written meanwhile.
  std::string Finish();

 private:
  int saved_ = -1;
  int memory_ = -1;
};

}  // namespace tunora_tool

#endif

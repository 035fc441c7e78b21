// A CGI request's input and output: the body on standard input, the answer
// on standard output.
#ifndef TUNORA_WEB_STANDARD_STREAMS_H
#define TUNORA_WEB_STANDARD_STREAMS_H

#include <cgicc/CgiInput.h>

#include "web/cgi/frame/answer.h"

namespace tunora_web {

// What cgicc reads: the body from standard input, the variables from the
// process environment (which the frame made the request's).
class StandardInput : public cgicc::CgiInput {
 public:
  size_t read(char* data, size_t length) override;
  std::string getenv(const char* name) override;
};

// The answer through C stdio's standard output, the stream a library's own
// printf would use, so lines land in the order they were written.
class StandardOutput : public AnswerOutput {
 public:
  bool Write(const char* data, size_t size) override;
  bool Flush() override;
};

}  // namespace tunora_web

#endif

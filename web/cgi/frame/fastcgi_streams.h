// A FastCGI request's input and output: the streams libfcgi gives each
// request a worker accepts.
#ifndef TUNORA_WEB_FASTCGI_STREAMS_H
#define TUNORA_WEB_FASTCGI_STREAMS_H

#include <fcgiapp.h>

#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/standard_streams.h"

namespace tunora_web {

// What cgicc reads: the body from the request's stream; the variables, as
// for a CGI program, from the process environment the frame made the
// request's.
class FastCgiInput : public StandardInput {
 public:
  explicit FastCgiInput(FCGX_Stream* stream) : stream_(stream) {}
  size_t read(char* data, size_t length) override;

 private:
  FCGX_Stream* stream_;
};

class FastCgiOutput : public AnswerOutput {
 public:
  explicit FastCgiOutput(FCGX_Stream* stream) : stream_(stream) {}
  bool Write(const char* data, size_t size) override;
  bool Flush() override;

 private:
  FCGX_Stream* stream_;
};

}  // namespace tunora_web

#endif

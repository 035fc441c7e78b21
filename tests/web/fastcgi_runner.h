// Runs one of the web front end's programs as a FastCGI worker, the way a
// process manager starts one: its standard input a listening Unix socket,
// its standard error kept; each request goes over a fresh connection, with
// the variables a CGI run of the same request would have.
#ifndef TUNORA_TESTS_WEB_FASTCGI_RUNNER_H
#define TUNORA_TESTS_WEB_FASTCGI_RUNNER_H

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>

#include "cgi_runner.h"

namespace tunora_test {

class FastCgiWorker {
 public:
  // program as for RunCgi; environment: what the worker is started with.
  FastCgiWorker(const std::string& program, const std::map<std::string, std::string>& environment);
  ~FastCgiWorker();
  FastCgiWorker(const FastCgiWorker&) = delete;
  FastCgiWorker& operator=(const FastCgiWorker&) = delete;

  // One request; the answer's exitCode is the end record's status, -1 when
  // the worker closed the connection without ending the request. server:
  // the variables the web server adds to the request. whileAnswering, when
  // given, runs once the worker has begun its answer.
  CgiAnswer Run(const CgiRequest& request, const std::map<std::string, std::string>& server,
                const std::function<void()>& whileAnswering = {});

  // Whether the worker process still runs.
  bool Alive();
  // Whether it exits with status 0 within timeoutMs.
  bool ExitsCleanlyWithin(int timeoutMs);
  // What it wrote to its standard error so far.
  std::string Errors() const;
  pid_t pid() const { return pid_; }

 private:
  std::string folder_;
  std::string socket_;
  pid_t pid_ = -1;
  int errors_ = -1;
};

}  // namespace tunora_test

#endif

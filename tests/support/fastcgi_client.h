// The web server's side of FastCGI, as small as the tests and benchmarks
// need: one request over a fresh connection to a responder's socket, the
// parameters and body sent, its output, error stream and end collected.
#ifndef TUNORA_TESTS_SUPPORT_FASTCGI_CLIENT_H
#define TUNORA_TESTS_SUPPORT_FASTCGI_CLIENT_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tunora_test {

struct FastCgiExchange {
  std::string output;  // the responder's standard output: header block and body
  std::string errors;  // what it sent as its error stream
  bool ended = false;  // the responder closed the request with its end record
  int appStatus = -1;  // the status the end record carries
};

// Connects to the Unix socket at path, sends one responder request with
// these parameters ("NAME", "value") and body, and reads until the
// responder has ended the request and closed the connection. Throws
// std::runtime_error when the socket cannot be reached or the responder
// takes longer than timeoutMs for any step. onFirstOutput, when given, runs
// once the first output record has come, while the responder is still
// answering.
FastCgiExchange FastCgiRequest(const std::string& path,
                               const std::vector<std::pair<std::string, std::string>>& params,
                               const std::string& body, int timeoutMs = 30000,
                               const std::function<void()>& onFirstOutput = {});

}  // namespace tunora_test

#endif

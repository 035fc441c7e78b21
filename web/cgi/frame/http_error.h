// An answer other than 200 that a program decides on: thrown from anywhere
// below the program's handler and written as a JSON error by the runner.
#ifndef TUNORA_WEB_HTTP_ERROR_H
#define TUNORA_WEB_HTTP_ERROR_H

#include <stdexcept>
#include <string>
#include <vector>

namespace tunora_web {

class HttpError : public std::runtime_error {
 public:
  HttpError(int status, const std::string& message, std::vector<std::string> headers = {})
      : std::runtime_error(message), status_(status), headers_(std::move(headers)) {}
  int status() const { return status_; }
  // Further header lines, e.g. "Allow: POST".
  const std::vector<std::string>& headers() const { return headers_; }

 private:
  int status_;
  std::vector<std::string> headers_;
};

}  // namespace tunora_web

#endif

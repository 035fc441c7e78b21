// An answer other than 200 that code below a program decides on: thrown
// from anywhere below the program's handler, with its kind. The page's
// programs write it as a JSON error with the status; the REST API writes
// the kind's error code in the format asked.
#ifndef TUNORA_WEB_HTTP_ERROR_H
#define TUNORA_WEB_HTTP_ERROR_H

#include <stdexcept>
#include <string>
#include <vector>

#include "web/cgi/frame/error_kind.h"

namespace tunora_web {

class HttpError : public std::runtime_error {
 public:
  HttpError(int status, const std::string& message, std::vector<std::string> headers = {})
      : std::runtime_error(message),
        status_(status),
        kind_(KindOfStatus(status)),
        headers_(std::move(headers)) {}
  HttpError(ErrorKind kind, const std::string& message, std::vector<std::string> headers = {})
      : std::runtime_error(message), status_(StatusOfKind(kind)), kind_(kind), headers_(std::move(headers)) {}
  int status() const { return status_; }
  ErrorKind kind() const { return kind_; }
  // Further header lines, e.g. "Allow: POST".
  const std::vector<std::string>& headers() const { return headers_; }

 private:
  int status_;
  ErrorKind kind_;
  std::vector<std::string> headers_;
};

}  // namespace tunora_web

#endif

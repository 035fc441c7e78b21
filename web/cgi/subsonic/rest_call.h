// One call of the REST API as its endpoints see it: who asks (once the
// credentials were checked), the parameters of the query string or form
// body, and the errors an endpoint answers with.
#ifndef TUNORA_WEB_REST_CALL_H
#define TUNORA_WEB_REST_CALL_H

#include <stdint.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "web/cgi/frame/error_kind.h"

namespace tunora_web {

// The error codes of the API.
enum RestCode {
  kRestGeneric = 0,
  kRestMissingParameter = 10,
  kRestClientMustUpgrade = 20,
  kRestServerMustUpgrade = 30,
  kRestWrongCredentials = 40,
  kRestMechanismNotSupported = 42,
  kRestConflictingMechanisms = 43,
  kRestInvalidApiKey = 44,
  kRestNotAllowed = 50,
  kRestNotFound = 70,
};

// An answer of status "failed": thrown by an endpoint, written as the
// error element in the format asked.
class RestError : public std::runtime_error {
 public:
  RestError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// An error of the code below the programs (an HttpError's kind) in the
// API's terms: its error code, and the HTTP status the failure goes out
// with: 200, as the protocol has it, but for a byte range a media player
// must see refused (416).
int RestCodeOf(ErrorKind kind);
int RestStatusOf(ErrorKind kind);

class RestCall {
 public:
  using ParamList = std::vector<std::pair<std::string, std::string>>;
  RestCall(std::string user, ParamList params) : user_(std::move(user)), params_(std::move(params)) {}

  // The user the credentials named; "" for an endpoint that needs none.
  const std::string& user() const { return user_; }

  std::optional<std::string> Param(const std::string& name) const;
  const ParamList& params() const { return params_; }
  // Every value of a parameter that may repeat (id, songIdToAdd, ...).
  std::vector<std::string> Values(const std::string& name) const;
  // Error 10 when missing or empty.
  std::string Required(const std::string& name) const;
  // A whole number from low to high, fallback when missing; error 0 naming
  // the range for anything else.
  int64_t Number(const std::string& name, int64_t fallback, int64_t low, int64_t high) const;
  // "true" or "false"; fallback when missing.
  bool Flag(const std::string& name, bool fallback) const;

  // The request's Range header and method, for the media endpoints.
  std::string range;
  bool head = false;

 private:
  std::string user_;
  ParamList params_;
};

}  // namespace tunora_web

#endif

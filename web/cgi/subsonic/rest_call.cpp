#include "web/cgi/subsonic/rest_call.h"

namespace tunora_web {

int RestCodeOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kMissingParameter:
      return kRestMissingParameter;
    case ErrorKind::kUnauthorized:
      return kRestWrongCredentials;
    case ErrorKind::kNotAllowed:
      return kRestNotAllowed;
    case ErrorKind::kNotFound:
      return kRestNotFound;
    default:
      return kRestGeneric;
  }
}

int RestStatusOf(ErrorKind kind) { return kind == ErrorKind::kRangeUnsatisfiable ? 416 : 200; }

std::optional<std::string> RestCall::Param(const std::string& name) const {
  for (const auto& [key, value] : params_)
    if (key == name) return value;
  return std::nullopt;
}

std::vector<std::string> RestCall::Values(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : params_)
    if (key == name) values.push_back(value);
  return values;
}

std::string RestCall::Required(const std::string& name) const {
  std::optional<std::string> value = Param(name);
  if (!value || value->empty())
    throw RestError(kRestMissingParameter, "Required parameter \"" + name + "\" is missing.");
  return *value;
}

int64_t RestCall::Number(const std::string& name, int64_t fallback, int64_t low, int64_t high) const {
  std::optional<std::string> text = Param(name);
  if (!text) return fallback;
  std::string digits = *text;
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  bool valid = !digits.empty() && digits.size() <= 15;
  for (char c : digits) valid = valid && c >= '0' && c <= '9';
  int64_t value = valid ? std::stoll(digits) * (negative ? -1 : 1) : 0;
  if (!valid || value < low || value > high)
    throw RestError(kRestGeneric, "\"" + name + "\" is a whole number from " + std::to_string(low) + " to " +
                                      std::to_string(high) + ".");
  return value;
}

bool RestCall::Flag(const std::string& name, bool fallback) const {
  std::optional<std::string> text = Param(name);
  if (!text) return fallback;
  if (*text == "true") return true;
  if (*text == "false") return false;
  throw RestError(kRestGeneric, "\"" + name + "\" is true or false.");
}

}  // namespace tunora_web

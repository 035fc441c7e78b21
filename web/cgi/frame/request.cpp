#include "web/cgi/frame/request.h"

#include <cgicc/CgiEnvironment.h>
#include <cgicc/HTTPCookie.h>
#include <stdlib.h>

#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/utf8_text.h"

namespace tunora_web {
namespace {

// CONTENT_LENGTH as a number; -1 when it is not one.
long ContentLength() {
  std::string text = Request::Variable("CONTENT_LENGTH");
  if (text.empty()) return 0;
  char* end = nullptr;
  long length = strtol(text.c_str(), &end, 10);
  if (*end != '\0' || length < 0) return -1;
  return length;
}

}  // namespace

Request::Request(cgicc::CgiInput& input) {
  method_ = Variable("REQUEST_METHOD");
  pathInfo_ = Variable("PATH_INFO");
  long length = ContentLength();
  if (length < 0) throw HttpError(400, "The request's length is not a number.");
  if (length > kMaxBodyBytes)
    throw HttpError(413, "The request is too large (at most " + std::to_string(kMaxBodyBytes) + " bytes).");
  cgi_ = std::make_unique<cgicc::Cgicc>(&input);
}

std::optional<std::string> Request::Param(const std::string& name) const {
  cgicc::const_form_iterator entry = cgi_->getElement(name);
  if (entry == cgi_->getElements().end()) return std::nullopt;
  // The library takes C strings: a NUL would cut the text short unseen.
  if (entry->getValue().find('\0') != std::string::npos)
    throw HttpError(400, "The parameter \"" + name + "\" holds a NUL character.");
  if (!IsValidUtf8(entry->getValue()))
    throw HttpError(400, "The parameter \"" + name + "\" is not valid UTF-8 text.");
  return entry->getValue();
}

std::vector<std::pair<std::string, std::string>> Request::AllParams() const {
  std::vector<std::pair<std::string, std::string>> params;
  for (const cgicc::FormEntry& entry : cgi_->getElements()) {
    const std::string& value = entry.getValue();
    if (value.find('\0') != std::string::npos || !IsValidUtf8(value) || !IsValidUtf8(entry.getName()))
      throw HttpError(
          400, "The parameter \"" + ValidUtf8(entry.getName()).substr(0, 60) + "\" is not valid UTF-8 text.");
    params.emplace_back(entry.getName(), value);
  }
  return params;
}

std::string Request::RequiredParam(const std::string& name) const {
  std::optional<std::string> value = Param(name);
  if (!value) throw HttpError(400, "The parameter \"" + name + "\" is missing.");
  return *value;
}

std::optional<std::string> Request::Cookie(const std::string& name) const {
  for (const cgicc::HTTPCookie& cookie : cgi_->getEnvironment().getCookieList())
    if (cookie.getName() == name) return cookie.getValue();
  return std::nullopt;
}

std::string Request::Variable(const char* name) {
  const char* value = getenv(name);
  return value != nullptr ? value : "";
}

void RequireMethod(const Request& request, const std::string& method) {
  if (request.method() != method)
    throw HttpError(405, "Use " + method + " for this request.", {"Allow: " + method});
}

void RequireReadMethod(const Request& request) {
  if (request.method() != "GET" && request.method() != "HEAD")
    throw HttpError(405, "Use GET for this request.", {"Allow: GET, HEAD"});
}

bool IsHead(const Request& request) { return request.method() == "HEAD"; }

void RequireSameOrigin() {
  std::string origin = Request::Variable("HTTP_ORIGIN");
  if (!origin.empty()) {
    std::string scheme = Request::Variable("HTTPS") == "on" ? "https" : "http";
    std::string own = scheme + "://" + Request::Variable("HTTP_HOST");
    if (origin == own) return;
    throw HttpError(403, "This request must come from the music server's own page.");
  }
  if (Request::Variable("HTTP_SEC_FETCH_SITE") == "same-origin") return;
  throw HttpError(403, "This request must come from the music server's own page.");
}

void RequireNoPathInfo(const Request& request) {
  if (!request.pathInfo().empty()) throw HttpError(404, "There is nothing at this address.");
}

int NumberParam(const Request& request, const char* name, int fallback, int low, int high) {
  std::optional<std::string> text = request.Param(name);
  if (!text) return fallback;
  bool digits = !text->empty() && text->size() <= 9;
  for (char c : *text) digits = digits && c >= '0' && c <= '9';
  int value = digits ? std::stoi(*text) : -1;
  if (value < low || value > high)
    throw HttpError(400, std::string("\"") + name + "\" is a number from " + std::to_string(low) + " to " +
                             std::to_string(high) + ".");
  return value;
}

}  // namespace tunora_web

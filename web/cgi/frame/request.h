// One request as the programs see it: method, parameters, cookies and the
// request headers the web server passes on, parsed by GNU cgicc.
#ifndef TUNORA_WEB_REQUEST_H
#define TUNORA_WEB_REQUEST_H

#include <cgicc/Cgicc.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tunora_web {

// Largest request body a program reads.
constexpr long kMaxBodyBytes = 64 * 1024;

class Request {
 public:
  // Reads the request's variables and, for a POST, its body through input
  // (the frame's, for a CGI program or a worker's request). A body over
  // kMaxBodyBytes is refused (413) before it is read.
  explicit Request(cgicc::CgiInput& input);

  const std::string& method() const { return method_; }
  const std::string& pathInfo() const { return pathInfo_; }

  // A parameter of the query string (GET) or the urlencoded body (POST);
  // 400 when it holds a NUL or is not valid UTF-8.
  std::optional<std::string> Param(const std::string& name) const;
  // Every parameter in the order sent, names repeated as sent; each value
  // checked as Param checks it.
  std::vector<std::pair<std::string, std::string>> AllParams() const;
  // The same, answering 400 when it is missing.
  std::string RequiredParam(const std::string& name) const;

  std::optional<std::string> Cookie(const std::string& name) const;

  // A variable of the request (the process environment while it is
  // served), empty when unset.
  static std::string Variable(const char* name);

 private:
  std::unique_ptr<cgicc::Cgicc> cgi_;
  std::string method_;
  std::string pathInfo_;
};

// 405 unless the request uses method.
void RequireMethod(const Request& request, const std::string& method);

// 405 unless the request is a GET or a HEAD, which answers as a GET without
// the body (players probe media with HEAD).
void RequireReadMethod(const Request& request);
bool IsHead(const Request& request);

// 403 unless the request comes from a page of this server: Origin equal to
// the server's own origin, or, without Origin, "Sec-Fetch-Site: same-origin".
// The session cookie carries no attributes, so nothing else stops another
// site's form from posting with it.
void RequireSameOrigin();

// 404 for a path below the program (".../session.cgi/x").
void RequireNoPathInfo(const Request& request);

// A whole-number parameter from low to high, fallback when it is missing;
// 400 naming the range for anything else.
int NumberParam(const Request& request, const char* name, int fallback, int low, int high);

}  // namespace tunora_web

#endif

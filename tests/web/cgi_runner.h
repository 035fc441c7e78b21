// Runs one of the web front end's CGI programs the way lighttpd does: a
// fresh process with the CGI variables of one request and its body on
// standard input; the answer's header block and body come back parsed.
#ifndef TUNORA_TESTS_WEB_CGI_RUNNER_H
#define TUNORA_TESTS_WEB_CGI_RUNNER_H

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace tunora_test {

struct CgiRequest {
  std::string method = "GET";
  std::string query;                             // QUERY_STRING
  std::string body;                              // for a POST, sent as application/x-www-form-urlencoded
  std::string pathInfo;                          // PATH_INFO
  std::string cookie;                            // HTTP_COOKIE, e.g. "id=..."
  bool sameOrigin = true;                        // an Origin header equal to the server's own
  std::map<std::string, std::string> variables;  // any further ones (HTTP_RANGE, ...)
  // How long the program may go without a sign of life (output read, body
  // taken, its end) before RunCgi kills it and throws. Logins queue on the
  // library's lock a second each: twenty at once under emulation on a busy
  // machine have waited past 90 s.
  std::chrono::seconds patience{300};
};

struct CgiAnswer {
  int status = 0;                    // from the Status header, 200 without one
  std::vector<std::string> headers;  // "Name: value", in order, Status included
  std::string body;
  std::string errors;  // what the program wrote to standard error (the server's error log)
  int exitCode = -1;

  // The value of the first header of that name (case-insensitive), or "".
  std::string Header(const std::string& name) const;
  std::vector<std::string> HeadersNamed(const std::string& name) const;
};

// A POST from another site's page (no Origin of ours, no fetch metadata),
// with the user's cookie: what the same-origin check must refuse.
CgiRequest CrossSitePost(const std::string& body, const std::string& cookie);

// The server's own origin in every request.
constexpr char kTestHost[] = "tunora.test:8080";

// program: the file name in the CGI folder, e.g. "login.cgi", or an absolute
// path. `environment`
// holds the server's settings (TUNORA_SIM_ROOT, ...).
CgiAnswer RunCgi(const std::string& program, const CgiRequest& request,
                 const std::map<std::string, std::string>& environment);

// Starts the program on a request without a body and returns at once: its
// process id, for a test that stops or kills it; its answer is dropped.
int StartCgi(const std::string& program, const CgiRequest& request,
             const std::map<std::string, std::string>& environment);

// The CGI variables of the request as "NAME=value" lines: the server's
// settings, the request's own, and the sanitizers' options of this process.
std::vector<std::string> CgiVariables(const CgiRequest& request,
                                      const std::map<std::string, std::string>& server);

// The header block and body of a program's output into answer (status,
// headers, body); throws std::runtime_error without a header block.
void ParseCgiOutput(const std::string& output, CgiAnswer& answer);

// "a b&c" -> "a+b%26c"
std::string FormEncode(const std::string& text);

}  // namespace tunora_test

#endif

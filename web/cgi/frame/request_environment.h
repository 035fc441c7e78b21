// The process environment while one request is served.
//
// The library and the programs read the request's CGI variables with
// getenv (the client address among them). A worker serves many requests:
// for each one the whole environment is replaced by that request's
// variables and the worker's own settings, so nothing of an earlier request
// (an X-Forwarded-For, a cookie, a variable the library set) survives into
// the next. The frame keeps the strings itself rather than call setenv,
// whose C library keeps every value it was ever given.
#ifndef TUNORA_WEB_REQUEST_ENVIRONMENT_H
#define TUNORA_WEB_REQUEST_ENVIRONMENT_H

#include <optional>
#include <string>
#include <vector>

namespace tunora_web {

// "NAME=value" lines, each name once.
class Variables {
 public:
  Variables() = default;
  // From a null-terminated array of "NAME=value" (environ, a FastCGI
  // request's parameters); a line without "=" is no variable. A later line
  // of a name replaces an earlier one.
  explicit Variables(char* const* lines);

  std::optional<std::string> Get(const std::string& name) const;
  void Set(const std::string& name, const std::string& value);
  void Unset(const std::string& name);
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string>::iterator Find(const std::string& name);
  std::vector<std::string> lines_;
};

// The worker's own settings among the variables it was started with: every
// name beginning with TUNORA_ (the front end's configuration), and the few
// the C library and the libraries below read (PATH, TZ, LANG, LC_*,
// TMPDIR).
Variables OwnSettings(const Variables& started);

// The request's variables with the worker's settings over them: a request
// cannot change what the worker was started with.
Variables RequestVariables(const Variables& request, const Variables& settings);

// Makes the process environment exactly these variables, until the next
// call.
void InstallEnvironment(const Variables& variables);

}  // namespace tunora_web

#endif

// What one command did, ready to be shown as text or as JSON.
#ifndef TUNORA_TOOLS_REPORT_H
#define TUNORA_TOOLS_REPORT_H

#include <json/value.h>

#include <string>

namespace tunora_tool {

// Exit codes of the tool.
enum ExitCode {
  kExitOk = 0,          // the library call succeeded
  kExitFailed = 1,      // the library answered with a failure
  kExitUsage = 2,       // the command line was wrong
  kExitEnvironment = 3  // the tool cannot run here (no namespace, no terminal, ...)
};

struct Report {
  int exitCode = kExitOk;
  Json::Value json{Json::objectValue};  // every field, for --json
  std::string text;                     // the readable result, for standard output
  std::string problem;                  // why the command failed, for standard error

  bool ok() const { return exitCode == kExitOk; }
  void Line(const std::string& line) { text += line + "\n"; }
  void Fail(int code, const std::string& why) {
    exitCode = code;
    problem = why;
  }
};

// Prints the report (JSON on standard output, or text on standard output and
// the problem on standard error) and returns its exit code.
int Emit(const Report& report, bool asJson, const char* command);

// The JSON text of a value, indented, with a final line break.
std::string JsonText(const Json::Value& value);

}  // namespace tunora_tool

#endif

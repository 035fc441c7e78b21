// Runs the real tunora binary as a child process and collects what it did.
#ifndef TUNORA_TESTS_TOOLS_RUN_TOOL_H
#define TUNORA_TESTS_TOOLS_RUN_TOOL_H

#include <json/value.h>

#include <string>
#include <utility>
#include <vector>

namespace tunora_test {

struct ToolRun {
  int exitCode = -1;  // or 128 + signal
  std::string out;
  std::string err;

  // Standard output parsed as JSON; a test failure when it does not parse.
  Json::Value Json() const;
};

struct ToolInput {
  std::string stdinText;                                 // fed to standard input
  std::vector<std::pair<std::string, std::string>> env;  // set for the child
  std::vector<std::string> unset;                        // removed for the child
  unsigned alarmSeconds = 0;                             // SIGALRM ends a child that hangs
};

// The CGI address variables are cleared for every run unless `input` sets them.
ToolRun RunTool(const std::vector<std::string>& args, const ToolInput& input = {});

// The same for any program (argv[0] is looked up in PATH).
ToolRun RunProgram(const std::vector<std::string>& argv, const ToolInput& input = {});

// The path of the tool binary under test.
std::string ToolPath();

}  // namespace tunora_test

#endif

/*
 * Starts a program with prepared standard input, waits for it to end and returns its exit code and
 * both outputs. The three streams are files in memory, not pipes, so a child that writes much or
 * reads nothing cannot block against the waiting parent.
 */
#include "run_tool.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace tunora_test {
namespace {

std::string ReadAll(int fd) {
  std::string text;
  char chunk[4096];
  ssize_t got;
  // The child wrote through the same open file, so its offset stands at the end and must go back
  // to the start.
  lseek(fd, 0, SEEK_SET);
  while ((got = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
  close(fd);
  return text;
}

}  // namespace

Json::Value ToolRun::Json() const {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  if (!reader->parse(out.data(), out.data() + out.size(), &value, &errors))
    ADD_FAILURE() << "standard output is no JSON (" << errors << "):\n" << out;
  return value;
}

std::string ToolPath() { return TUNORA_TOOL_PATH; }

ToolRun RunTool(const std::vector<std::string>& args, const ToolInput& input) {
  std::vector<std::string> argv = {ToolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, input);
}

ToolRun RunProgram(const std::vector<std::string>& args, const ToolInput& input) {
  int in = memfd_create("tool-stdin", 0);
  int out = memfd_create("tool-stdout", 0);
  int err = memfd_create("tool-stderr", 0);
  ToolRun run;
  if (in < 0 || out < 0 || err < 0) {
    ADD_FAILURE() << "memfd_create failed";
    return run;
  }
  if (write(in, input.stdinText.data(), input.stdinText.size()) !=
      static_cast<ssize_t>(input.stdinText.size()))
    ADD_FAILURE() << "cannot prepare standard input";
  // Rewound for the same reason: the child would otherwise begin reading at the end.
  lseek(in, 0, SEEK_SET);

  std::vector<char*> argv;
  // execvp wants writable char pointers; the copies own the text and must live until the call.
  std::vector<std::string> copies(args);
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // These go first, so a test can set them again through input.env.
    for (const char* name : {"HTTP_X_FORWARDED_FOR", "HTTP_CLIENT_IP", "REMOTE_ADDR"}) unsetenv(name);
    for (const std::string& name : input.unset) unsetenv(name.c_str());
    for (const auto& [name, value] : input.env) setenv(name.c_str(), value.c_str(), 1);
    if (input.alarmSeconds > 0) alarm(input.alarmSeconds);  // kept across exec
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execvp(argv[0], argv.data());
    // Reached when the program cannot be started; _exit keeps the child from running the test
    // program's exit handlers.
    _exit(127);
  }
  close(in);
  int status = 0;
  waitpid(pid, &status, 0);
  // A signal is reported the way shells do: SIGALRM, 14, gives 142.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
}

}  // namespace tunora_test

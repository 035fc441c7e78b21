// tunora-private-run: runs one command in the private mount namespace of
// EnterPrivateMounts, for tests, benchmarks and servers that must write the
// fixed system paths without touching the machine's own files.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools/private_mounts/private_mounts.h"

namespace {

// Exit codes of the runner itself; otherwise the command's own.
constexpr int kExitUnavailable = 77;  // no private namespace here (tests count it as skipped)
constexpr int kExitSetup = 125;       // the namespace or the command line was wrong
constexpr int kExitNotExecutable = 126;
constexpr int kExitNotFound = 127;

constexpr char kUsage[] =
    "usage: tunora-private-run [--keep DIR]... [--] COMMAND [ARG...]\n"
    "\n"
    "Runs COMMAND (exec'd in place, environment passed through) in a private mount\n"
    "namespace, as root or as root of an unprivileged user namespace:\n"
    "  /tmp            an empty tmpfs of its own (mode 1777)\n"
    "  /var/services   an empty folder of its own; the rest of /var as on the machine\n"
    "  --keep DIR      DIR stays reachable at its path wherever it lies (repeatable)\n"
    "The working folder stays when still reachable, else /. TUNORA_PRIVATE_MOUNTS=1 is set.\n"
    "\n"
    "Exit codes: COMMAND's own; 77 no private namespace can be had here; 125 the\n"
    "namespace could not be set up or the command line is wrong; 126 COMMAND cannot\n"
    "be executed; 127 COMMAND not found.\n";

int Usage(const char* problem) {
  fprintf(stderr, "tunora-private-run: %s\n%s", problem, kUsage);
  return kExitSetup;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> keep;
  int at = 1;
  for (; at < argc; ++at) {
    std::string arg = argv[at];
    if (arg == "--") {
      ++at;
      break;
    }
    if (arg == "--help" || arg == "-h") {
      fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--keep") {
      if (++at == argc) return Usage("--keep needs a folder");
      keep.push_back(argv[at]);
    } else if (arg.rfind("--keep=", 0) == 0) {
      keep.push_back(arg.substr(7));
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else {
      break;
    }
  }
  if (at == argc) return Usage("no command given");

  tunora_mounts::Outcome outcome = tunora_mounts::EnterPrivateMounts(keep);
  if (outcome.entered != tunora_mounts::Entered::kYes) {
    fprintf(stderr, "tunora-private-run: %s\n", outcome.problem.c_str());
    return outcome.entered == tunora_mounts::Entered::kUnavailable ? kExitUnavailable : kExitSetup;
  }
  execvp(argv[at], argv + at);
  int error = errno;
  fprintf(stderr, "tunora-private-run: cannot run %s: %s\n", argv[at], strerror(error));
  return error == ENOENT ? kExitNotFound : kExitNotExecutable;
}

// A private view of /tmp and /var/services: the session file, the playlist
// link and anything else written to the fixed system paths live on fresh
// tmpfs mounts that vanish with the namespace, and the machine's own files
// are never touched. The demo enters it itself; tests, benchmarks and
// servers enter it through tunora-private-run.
#ifndef TUNORA_TOOLS_PRIVATE_MOUNTS_H
#define TUNORA_TOOLS_PRIVATE_MOUNTS_H

#include <string>
#include <vector>

namespace tunora_mounts {

enum class Entered {
  kYes,          // the process now runs in the private namespace
  kUnavailable,  // neither root nor an unprivileged user namespace: nothing changed
  kFailed,       // a namespace was had, but its mounts could not be made
};

struct Outcome {
  Entered entered = Entered::kFailed;
  std::string how;      // which way was taken, when entered
  std::string problem;  // what went wrong or is needed, otherwise
};

// Moves this process into a mount namespace of its own (as root, or else
// as root of an unprivileged user namespace mapped to the caller's ids) and
// gives it:
// - an empty tmpfs over /tmp (mode 1777);
// - an empty /var/services: a tmpfs over it, or, when the machine has none,
//   a tmpfs over /var that carries every entry of the machine's /var again
//   beside the new, empty services folder;
// - every folder of `keep` reachable at its own path wherever it lies, bound
//   back when one of the new mounts covers it;
// - the working folder kept when it is still reachable at its path, else /.
// Sets TUNORA_PRIVATE_MOUNTS=1. Nothing mounted shows up outside.
Outcome EnterPrivateMounts(const std::vector<std::string>& keep);

}  // namespace tunora_mounts

#endif

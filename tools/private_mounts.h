// A private view of /tmp and /var for the demo: the session file, the
// playlist link and the demo appliance live on fresh tmpfs mounts that
// vanish with the process, and the machine's own files are never touched.
#ifndef TUNORA_TOOLS_PRIVATE_MOUNTS_H
#define TUNORA_TOOLS_PRIVATE_MOUNTS_H

#include <string>

namespace tunora_tool {

// Moves this process into a mount namespace of its own (as root, or else
// through an unprivileged user namespace) and mounts empty tmpfs over /tmp
// and /var/services (over /var when the machine has no /var/services).
// On success `how` says which way was taken; on failure `problem` says what
// is needed. Either way the machine's own mounts are left as they were.
bool EnterPrivateMounts(std::string& how, std::string& problem);

}  // namespace tunora_tool

#endif

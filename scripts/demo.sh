#!/bin/bash
# The main job in one command: installs what it needs (Debian 12, as root),
# builds the host tool and runs the whole mobile session on a freshly
# seeded demo appliance. The demo keeps to a private /tmp and /var.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
mkdir -p build
# The same configuration as the test command, so the two share build/release.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > build/release.configure.log 2>&1 ||
  { cat build/release.configure.log; exit 1; }
cmake --build build/release --target tunora -j "$(nproc)"
exec build/release/tools/tunora demo "$@"

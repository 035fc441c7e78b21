#!/bin/bash
# The main job in one command: installs what it needs (Debian 12, as root),
# builds the host tool and runs the whole mobile session on a freshly
# seeded demo appliance. The demo keeps to a private /tmp and /var.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
# The tree of the test command's native build; only the test command turns
# TUNORA_WERROR on.
bash scripts/configure.sh build/release
cmake --build build/release --target tunora -j "$(nproc)"
exec build/release/tools/tunora demo "$@"

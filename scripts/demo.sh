#!/bin/bash
# The library's mobile session from the command line, in one command:
# installs what it needs (Debian 12, as root), builds the host tool and runs
# the whole session on a freshly seeded demo appliance, keeping to a private
# /tmp and /var. The phone's web front end itself is scripts/serve.sh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
# The tree of the test command's native build; only the test command turns
# TUNORA_WERROR on.
bash scripts/configure.sh build/release
cmake --build build/release --target tunora -j "$(nproc)"
exec build/release/tools/tunora demo "$@"

#!/bin/bash
# Configures a build tree of this project: Ninja, RelWithDebInfo unless the
# arguments say otherwise (a later -D wins). The configure output goes to
# DIR.configure.log and is shown only when configuring fails. Run from the
# top of the tree.
#
#   bash scripts/configure.sh DIR [CMAKE ARGUMENTS...]
#
# The test command adds -DTUNORA_WERROR=ON; serve.sh and demo.sh do not, so
# a tree keeps the warning setting it was last configured with.
set -euo pipefail
dir=${1:?usage: configure.sh DIR [CMAKE ARGUMENTS...]}
shift
mkdir -p "$(dirname "$dir")"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }

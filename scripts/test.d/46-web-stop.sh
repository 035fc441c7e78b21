#!/bin/bash
# Ctrl-C stops a served run whole, natively and (when the powerpc tree is
# there) on the appliance's CPU (tests/web/ctrl_c_stops_all.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
build=${TUNORA_WEB_BUILD_DIR:-build/release}
[ -d "$build" ] || { echo "46-web-stop: no build tree at $build: run after the native build" >&2; exit 1; }
bash tests/web/ctrl_c_stops_all.sh "$build" native idle
bash tests/web/ctrl_c_stops_all.sh "$build" native walk
if [ -d build/ppc ]; then bash tests/web/ctrl_c_stops_all.sh "$build" powerpc walk; fi

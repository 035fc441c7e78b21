#!/bin/bash
# Sessions through the web server while CGI programs are SIGKILLed at
# random (tests/web/killed_programs.sh), once with the programs' turnstile
# and once without it (the library's own lock poll). Needs the native build.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
build=${TUNORA_WEB_BUILD_DIR:-build/release}
[ -d "$build" ] || { echo "45-web-kill: no build tree at $build: run after the native build" >&2; exit 1; }
script=$(printf '%q' "$top/tests/web/killed_programs.sh")
for turnstile in on off; do
  log=$(mktemp)
  status=0
  # Every client comes from one loopback address.
  TUNORA_KILL_TURNSTILE=$turnstile bash scripts/serve.sh --port 0 --build-dir "$build" --per-address 512 \
    --run "bash $script" > "$log" 2>&1 || status=$?
  grep '^killed-programs' "$log" || true
  if [ "$status" != 0 ]; then
    echo "45-web-kill: failed with the turnstile $turnstile (exit $status); the end of the output:" >&2
    grep -Ev '^  (alice|bob|admin)  ' "$log" | tail -20 >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
done

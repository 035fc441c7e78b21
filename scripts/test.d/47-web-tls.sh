#!/bin/bash
# The front end over HTTPS (serve.sh --tls): the session cookie the client
# gets is Secure there (tests/web/cookie_over_tls.sh). Needs the native build.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
build=${TUNORA_WEB_BUILD_DIR:-build/release}
[ -d "$build" ] || { echo "47-web-tls: no build tree at $build: run after the native build" >&2; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
bash scripts/serve.sh --port 0 --build-dir "$build" --tls --run "bash $(printf '%q' "$top/tests/web/cookie_over_tls.sh")" \
  > "$log" 2>&1 || status=$?
grep '^cookie-over-tls' "$log" || true
if [ "$status" != 0 ]; then
  echo "47-web-tls: failed (exit $status); the end of the output:" >&2
  grep -Ev '^  (alice|bob|admin)  ' "$log" | tail -20 >&2
  exit 1
fi

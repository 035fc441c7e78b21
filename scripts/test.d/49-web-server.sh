#!/bin/bash
# The web server's accounts, logs and sockets (tests/web/server_accounts.sh)
# and how it serves the page's files (tests/web/page_files.sh), then its
# own refusals of the REST API (tests/web/rest_refusals.sh, which stops the
# API's pool and so goes last), inside one served run. Needs the native build.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
build=${TUNORA_WEB_BUILD_DIR:-build/release}
[ -d "$build" ] || { echo "49-web-server: no build tree at $build: run after the native build" >&2; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
checks="bash $(printf '%q' "$top/tests/web/server_accounts.sh") && bash $(printf '%q' "$top/tests/web/page_files.sh")"
checks+=" && bash $(printf '%q' "$top/tests/web/rest_refusals.sh")"
bash scripts/serve.sh --port 0 --build-dir "$build" --run "$checks" > "$log" 2>&1 || status=$?
grep -E '^(server-accounts|page-files|rest-refusals)' "$log" || true
if [ "$status" != 0 ]; then
  echo "49-web-server: failed (exit $status); the end of the output:" >&2
  grep -Ev '^  (alice|bob|admin)  ' "$log" | tail -20 >&2
  exit 1
fi

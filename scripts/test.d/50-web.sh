#!/bin/bash
# The phone page in a real browser: Playwright (pinned in web/e2e) drives
# Debian's Chromium through whole mobile sessions against the server that
# scripts/serve.sh starts in its private namespace. Needs the native build
# of the test command; a missing browser, Node.js or server is a failure,
# never a skip.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
build=${TUNORA_WEB_BUILD_DIR:-build/release}
chromium=${TUNORA_CHROMIUM:-/usr/bin/chromium}

fail() {
  echo "50-web: $*" >&2
  exit 1
}

[ -x "$chromium" ] || fail "no browser at $chromium (Debian package chromium, listed in scripts/packages.txt)"
command -v node > /dev/null || fail "Node.js is missing"
command -v npm > /dev/null || fail "npm is missing"
node_major=$(node -p 'process.versions.node.split(".")[0]')
[ "$node_major" -ge 20 ] || fail "Playwright needs Node.js 20 or later, this is $(node --version)"
[ -d "$build" ] || fail "no build tree at $build: run after the native build"

(cd web/e2e && npm ci --no-audit --no-fund --loglevel=error)
export TUNORA_CHROMIUM=$chromium
e2e=$(printf '%q' "$top/web/e2e")
bash scripts/serve.sh --port 0 --build-dir "$build" --run "cd $e2e && npx --no-install playwright test"

#!/bin/bash
# The phone page in a real browser: Playwright (pinned in web/e2e) drives
# Debian's Chromium through whole mobile sessions against the server that
# scripts/serve.sh starts in its private namespace, twice: with the native
# programs, then with the appliance CPU's (serve.sh --target powerpc, the
# powerpc stage's tree), after tests/web/target-programs.sh has checked that
# those are what lighttpd runs and that they answer as the native ones.
# Needs the native build of the test command; a missing browser, Node.js,
# emulator or server is a failure, never a skip.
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
command -v qemu-ppc > /dev/null || fail "qemu-ppc is missing (Debian package qemu-user)"
e2e=$(printf '%q' "$top/web/e2e")
check=$(printf '%q' "$top/tests/web/target-programs.sh")
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# scenarios TARGET [COMMAND FIRST]: one whole run; its summary line is kept.
scenarios() {
  local target=$1 first=${2:-true}
  echo "50-web: the scenarios against the $target programs"
  bash scripts/serve.sh --port 0 --build-dir "$build" --target "$target" \
    --run "$first && cd $e2e && npx --no-install playwright test" 2>&1 | tee "$logs/$target"
}
status=0
scenarios native || status=1
scenarios powerpc "bash $check" || status=1

# One line for both runs: the count of each, then the sum.
summary() { grep -o 'web-e2e: [0-9]* passed, [0-9]* failed, [0-9]* skipped' "$logs/$1" | tail -1; }
native=$(summary native)
powerpc=$(summary powerpc)
echo "$native" "$powerpc" | awk -v native="${native:-no summary}" -v powerpc="${powerpc:-no summary}" '{
  printf "web-e2e (native and powerpc): %d passed, %d failed, %d skipped  [native %s; powerpc %s]\n",
    $2 + $9, $4 + $11, $6 + $13, substr(native, 10), substr(powerpc, 10)
}'
[ -n "$native" ] && [ -n "$powerpc" ] || fail "a run ended without its summary line"
exit "$status"

#!/bin/bash
# The cover benchmark: getcover.cgi with size= against the same cover
# without it, one request at a time (serve.sh on a free loopback port, then
# cover_measure.py inside it). --quick runs 5 rounds instead of 40.
#
#   bash bench/web/cover-bench.sh [--quick] [--build-dir DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$top/build/release
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) export TUNORA_BENCH_QUICK=1; shift ;;
    --build-dir) build=${2:?--build-dir needs a folder}; shift 2 ;;
    *) echo "cover-bench: unknown argument: $1" >&2; exit 2 ;;
  esac
done
log=$(mktemp)
status=0
bash "$top/scripts/serve.sh" --build-dir "$build" --port 0 --run "python3 '$top/bench/web/cover_measure.py'" \
  > "$log" 2>&1 || status=$?
# The server's own lines (the URL, this run's passwords) are not shown.
sed -n '/^cover:/,$p' "$log"
if [ "$status" != 0 ]; then
  echo "cover-bench: failed (exit $status); the whole output:" >&2
  grep -Ev '^  (alice|bob|admin)  ' "$log" | tail -30 >&2
fi
rm -f "$log"
exit "$status"

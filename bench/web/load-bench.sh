#!/bin/bash
# The web front end's load benchmark: serve.sh on a free loopback port, then
# measure.sh against it. --quick runs 1 s per measurement instead of 10 s.
#
#   bash bench/web/load-bench.sh [--quick] [--build-dir DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$top/build/release
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) export TUNORA_BENCH_SECONDS=1; shift ;;
    --build-dir) build=${2:?--build-dir needs a folder}; shift 2 ;;
    *) echo "load-bench: unknown argument: $1" >&2; exit 2 ;;
  esac
done
log=$(mktemp)
status=0
# Every client of the load comes from one loopback address: the front
# proxy's share per address is raised above the 128 connections of the load.
bash "$top/scripts/serve.sh" --build-dir "$build" --port 0 --per-address 512 \
  --run "bash '$top/bench/web/measure.sh'" > "$log" 2>&1 ||
  status=$?
# The server's own lines (the URL, this run's passwords) are not shown.
sed -n '/^load:/,$p' "$log"
if [ "$status" != 0 ]; then
  echo "load-bench: failed (exit $status); the whole output:" >&2
  grep -Ev '^  (alice|bob|admin)  ' "$log" | tail -30 >&2
fi
rm -f "$log"
exit "$status"

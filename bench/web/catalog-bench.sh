#!/bin/bash
# The catalogue benchmark: browse, search and a 20-id queue on the demo
# library and on 50,000 generated songs, one request at a time, with each
# program's time and peak memory and their ratio to the demo library's.
# serve.sh on a free loopback port, then catalog_measure.py inside it.
# --quick runs 5 rounds instead of 30.
#
#   bash bench/web/catalog-bench.sh [--quick] [--build-dir DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$top/build/release
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) export TUNORA_BENCH_QUICK=1; shift ;;
    --build-dir) build=${2:?--build-dir needs a folder}; shift 2 ;;
    *) echo "catalog-bench: unknown argument: $1" >&2; exit 2 ;;
  esac
done
log=$(mktemp)
status=0
bash "$top/scripts/serve.sh" --build-dir "$build" --port 0 --run "python3 '$top/bench/web/catalog_measure.py'" \
  > "$log" 2>&1 || status=$?
# The server's own lines (the URL, this run's passwords) are not shown.
sed -n '/^catalog:/,$p' "$log"
if [ "$status" != 0 ]; then
  echo "catalog-bench: failed (exit $status); the whole output:" >&2
  grep -Ev '^  (alice|bob|admin)  ' "$log" | tail -30 >&2
fi
rm -f "$log"
exit "$status"

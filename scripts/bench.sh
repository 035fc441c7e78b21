#!/bin/bash
# Runs every benchmark of a build (build/release by default). With --quick,
# each runs briefly (TUNORA_BENCH_QUICK=1), to show that it works.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$top/build/release
extra=()
if [ "${1:-}" = "--quick" ]; then
  export TUNORA_BENCH_QUICK=1
  extra+=(--benchmark_min_time=0.01)
fi
list=$dir/bench/benchmarks.txt
[ -s "$list" ] || { echo "no benchmarks in $dir"; exit 0; }
while read -r program; do
  echo "---- $(basename "$program")"
  "$program" "${extra[@]}"
done < "$list"

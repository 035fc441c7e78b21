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
# Programs marked "sandbox" write fixed system paths (/tmp/tunora_iphone.user):
# they run with a private /tmp, staged on an empty folder of the build tree.
stage=$dir/bench-sandbox-stage
while read -r first rest; do
  if [ "$first" = sandbox ]; then
    program=$rest
    mkdir -p "$stage"
    run=(env TUNORA_SANDBOX_STAGE="$stage" TUNORA_SANDBOX_KEEP="$top:$dir" "$top/tests/support/sandbox-run.sh")
  else
    program=$first
    run=()
  fi
  echo "---- $(basename "$program")"
  "${run[@]}" "$program" "${extra[@]}"
done < "$list"

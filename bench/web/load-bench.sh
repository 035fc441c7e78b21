#!/bin/bash
# The web front end's load benchmark: serve.sh on a free loopback port, then
# measure.sh against it. --quick runs 1 s per measurement instead of 10 s.
# --workers-scaling measures only the session check, at 32 and 128
# connections, with pools of 4 and then of 8 workers, and gives the rate of
# 8 as a ratio to that of 4, also each taken against the static JSON file of
# its own run.
#
#   bash bench/web/load-bench.sh [--quick] [--build-dir DIR] [--workers-scaling]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/served-run.sh"
scaling=false
args=()
for arg in "$@"; do
  if [ "$arg" = --workers-scaling ]; then scaling=true; else args+=("$arg"); fi
done
# Every client of the load comes from one loopback address: the front
# proxy's share per address is raised above the 128 connections of the load.
if ! $scaling; then
  served_run load TUNORA_BENCH_SECONDS 1 "bash '$here/measure.sh'" --per-address 512 -- "${args[@]}"
  exit
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for workers in 4 8; do
  TUNORA_BENCH_PARTS=own TUNORA_BENCH_TARGETS="json session" TUNORA_BENCH_CONNECTIONS="32 128" \
    served_run load TUNORA_BENCH_SECONDS 1 "bash '$here/measure.sh'" --per-address 512 --workers "$workers" \
    -- "${args[@]}" | sed "s/^/$workers /" | tee -a "$out"
done
# The machine is shared: each run's checks a second are first taken against
# the static file of the same run, then 8 workers against 4.
echo "load: session checks a second, 8 workers x 4 workers (raw; json: the static file beside them; per json)"
awk '$2 ~ /^[0-9]+$/ && ($3 == "session" || $3 == "json") { rate[$1 " " $2 " " $3] = $4; conns[$2] = 1 }
  END { for (c in conns) { s = rate["8 " c " session"] / rate["4 " c " session"]; j = rate["8 " c " json"] / rate["4 " c " json"]
    printf "load: %s connections: session %.2f, json %.2f, session per json %.2f\n", c, s, j, s / j } }' "$out" | sort -n -k2

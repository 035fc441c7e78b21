#!/bin/bash
# The web front end's load benchmark: serve.sh on a free loopback port, then
# measure.sh against it. --quick runs 1 s per measurement instead of 10 s.
#
#   bash bench/web/load-bench.sh [--quick] [--build-dir DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/served-run.sh"
# Every client of the load comes from one loopback address: the front
# proxy's share per address is raised above the 128 connections of the load.
served_run load TUNORA_BENCH_SECONDS 1 "bash '$here/measure.sh'" --per-address 512 -- "$@"

#!/bin/bash
# The cover benchmark: getcover.cgi with size= against the same cover
# without it, one request at a time (serve.sh on a free loopback port, then
# cover_measure.py inside it). --quick runs 5 rounds instead of 40.
#
#   bash bench/web/cover-bench.sh [--quick] [--build-dir DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/served-run.sh"
served_run cover TUNORA_BENCH_QUICK 1 "python3 '$here/cover_measure.py'" -- "$@"

#!/bin/bash
# The catalogue benchmark: browse, search and a 20-id queue on the demo
# library and on 50,000 generated songs, one request at a time, with each
# program's time and peak memory and their ratio to the demo library's.
# serve.sh on a free loopback port, then catalog_measure.py inside it.
# --quick runs 5 rounds instead of 30.
#
#   bash bench/web/catalog-bench.sh [--quick] [--build-dir DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/served-run.sh"
served_run catalog TUNORA_BENCH_QUICK 1 "python3 '$here/catalog_measure.py'" -- "$@"

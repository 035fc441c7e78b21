#!/bin/bash
# The worker memory benchmark: each program the page calls often as one
# long-lived FastCGI worker, driven straight over its socket with the same
# request 100,000 times (3,000 with --quick); its resident memory and open
# descriptors after 1,000 requests and after the last (serve.sh on a free
# loopback port for the demo appliance, then worker_memory.py inside it).
#
#   bash bench/web/worker-memory-bench.sh [--quick] [--build-dir DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/served-run.sh"
served_run worker-memory TUNORA_BENCH_QUICK 1 "python3 '$here/worker_memory.py'" -- "$@"

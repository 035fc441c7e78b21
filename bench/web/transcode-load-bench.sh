#!/bin/bash
# Re-encodes beside the REST API's other calls: one user's 8 parallel
# streams at maxBitRate=32 (from timeOffset=1, so each is encoded anew and
# none is kept) while another user pings; the ping's p50 under that load as
# a ratio to its p50 alone, in the same run. serve.sh on a free loopback
# port (pools of 4 workers), then transcode_load_measure.py inside it.
# --quick: fewer pings.
#
#   bash bench/web/transcode-load-bench.sh [--quick] [--build-dir DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/served-run.sh"
served_run transcode-load TUNORA_BENCH_QUICK 1 "python3 '$here/transcode_load_measure.py'" -- "$@"

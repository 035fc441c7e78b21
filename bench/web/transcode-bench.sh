#!/bin/bash
# The transcoder's real-time factor (bench/web/transcode_bench.cpp): a
# three-minute song to 128 kbit/s, beside a decode-only pass of the same
# file, natively and, when the powerpc tree has been built, under qemu-user.
#
#   bash bench/web/transcode-bench.sh [--build-dir DIR] [--ppc-dir DIR] [--quick]
set -euo pipefail
build=build/release
ppc=build/ppc
runs=5
# Under emulation the encoder runs at about real time: the quick run (the
# test command's) transcodes a 10-second song there.
ppc_seconds=180
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$2; shift 2 ;;
    --ppc-dir) ppc=$2; shift 2 ;;
    --quick) runs=1; ppc_seconds=10; shift ;;
    *) echo "transcode-bench: unknown option $1" >&2; exit 2 ;;
  esac
done
echo "native ($(uname -m)):"
"$build/web/cgi/transcode_bench" "$runs"
if [ -x "$ppc/web/cgi/transcode_bench" ]; then
  echo "powerpc under qemu-user:"
  qemu-ppc -L /usr/powerpc-linux-gnu "$ppc/web/cgi/transcode_bench" "$runs" "$ppc_seconds"
fi

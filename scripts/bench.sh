#!/bin/bash
# Runs every benchmark of a build (build/release by default). With --quick,
# each runs briefly (TUNORA_BENCH_QUICK=1), to show that it works.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$top/build/release
extra=()
web=()
if [ "${1:-}" = "--quick" ]; then
  export TUNORA_BENCH_QUICK=1
  extra+=(--benchmark_min_time=0.01)
  web+=(--quick)
fi
list=$dir/bench/benchmarks.txt
[ -s "$list" ] || { echo "no benchmarks in $dir"; exit 0; }
# Programs marked "sandbox" write fixed system paths (/tmp/tunora_iphone.user):
# they run in the private mount namespace, with a /tmp of their own.
while read -r first rest; do
  if [ "$first" = sandbox ]; then
    program=$rest
    run=("$dir/tools/private_mounts/tunora-private-run" --keep "$top" --keep "$dir" --)
  else
    program=$first
    run=()
  fi
  echo "---- $(basename "$program")"
  "${run[@]}" "$program" "${extra[@]}"
done < "$list"
# The web front end under load, through lighttpd (serve.sh on a free port).
if [ -x "$dir/web/cgi/login.cgi" ]; then
  echo "---- web load (bench/web)"
  bash "$top/bench/web/load-bench.sh" "${web[@]}" --build-dir "$dir"
fi
# Browse, search and queue on the demo library and on 50,000 generated songs.
if [ -x "$dir/web/cgi/search.cgi" ]; then
  echo "---- web catalogue (bench/web)"
  bash "$top/bench/web/catalog-bench.sh" "${web[@]}" --build-dir "$dir"
fi
# A music app's first sync through the REST API, demo library and 50,000 songs.
if [ -x "$dir/web/cgi/rest.cgi" ]; then
  echo "---- web REST sync (bench/web)"
  bash "$top/bench/web/subsonic-sync-bench.sh" "${web[@]}" --build-dir "$dir"
fi
# getcover.cgi's size= against the plain cover, with and without the cache.
if [ -x "$dir/web/cgi/getcover.cgi" ]; then
  echo "---- web covers (bench/web)"
  bash "$top/bench/web/cover-bench.sh" "${web[@]}" --build-dir "$dir"
fi
# A FastCGI worker's memory and descriptors over 100,000 requests.
if [ -x "$dir/bench/web/worker_memory" ]; then
  echo "---- web workers' memory (bench/web)"
  bash "$top/bench/web/worker-memory-bench.sh" "${web[@]}" --build-dir "$dir"
fi
# Re-encoding a song for the data saver, natively and under qemu-user.
if [ -x "$dir/web/cgi/transcode_bench" ]; then
  echo "---- web transcoding (bench/web)"
  bash "$top/bench/web/transcode-bench.sh" "${web[@]}" --build-dir "$dir" --ppc-dir "$top/build/ppc"
fi
# Another user's REST calls while one user's phone streams 8 re-encodes.
if [ -x "$dir/web/cgi/rest.cgi" ]; then
  echo "---- web transcodes beside the REST API (bench/web)"
  bash "$top/bench/web/transcode-load-bench.sh" "${web[@]}" --build-dir "$dir"
fi
# The same requests on the appliance's CPU under qemu-user beside native.
if [ -x "$dir/web/cgi/session.cgi" ]; then
  echo "---- web on powerpc under qemu (bench/web)"
  bash "$top/bench/web/target-bench.sh" "${web[@]}" --build-dir "$dir"
fi
# The music folder scanner beside supysonic's on 3,000 tagged MP3s (and,
# with TUNORA_BENCH_SCAN_LARGE=1, 20,000), natively and under qemu-user.
if [ -x "$dir/scanner/tunora-scan" ]; then
  echo "---- scanner (bench/scanner)"
  large=()
  [ "${TUNORA_BENCH_SCAN_LARGE:-}" = 1 ] && large=(--large)
  bash "$top/bench/scanner/scan-bench.sh" "${web[@]}" "${large[@]}" --build-dir "$dir" --ppc-dir "$top/build/ppc"
fi

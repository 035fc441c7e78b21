#!/bin/bash
# What emulation costs: the session check and a 64 KiB range at 1 and 8
# connections, served by the native programs and then by the appliance
# CPU's under qemu-user (serve.sh --target powerpc), in the same run, with
# the ratio powerpc / native. lighttpd and nginx are native in both, so the
# ratio grows with the share of a request that is our code (the library,
# the stand-in and the program) and qemu's start of it. The last column is
# the powerpc session check's p50 as a ratio to a small static file of the
# same run.
# --quick runs 1 s per measurement instead of 10 s.
#
#   bash bench/web/target-bench.sh [--quick] [--build-dir DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$top/build/release
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) export TUNORA_BENCH_SECONDS=1; shift ;;
    --build-dir) build=${2:?--build-dir needs a folder}; shift 2 ;;
    *) echo "target-bench: unknown argument: $1" >&2; exit 2 ;;
  esac
done
mkdir -p "$build"
# Outside the servers' private /tmp, in the kept build tree.
results=$(mktemp "$(cd "$build" && pwd)/target-bench.XXXXXX")
log=$(mktemp)
trap 'rm -f "$results" "$log"' EXIT
export TUNORA_BENCH_OUT=$results
for cpu in native powerpc; do
  if ! bash "$top/scripts/serve.sh" --build-dir "$build" --port 0 --target "$cpu" \
    --run "bash '$top/bench/web/target-measure.sh'" > "$log" 2>&1; then
    echo "target-bench: the $cpu run failed; its output:" >&2
    grep -Ev '^  (alice|bob|admin)  ' "$log" | tail -30 >&2
    exit 1
  fi
done
awk '
  { key = $2 " " $3; if ($1 == "native") n[key] = $0; else p[key] = $0; order[key] = NR }
  END {
    printf "target: every request timed by the client; powerpc under qemu-user beside native, same run\n"
    printf "%-22s %12s %12s %8s %10s %10s %8s %12s\n", "", "native r/s", "powerpc r/s", "ppc/nat", "native p50",
      "ppc p50", "ppc/nat", "ppc x static"
    for (key in order) keys[order[key]] = key
    for (i = 1; i <= NR; i++) {
      if (!(i in keys) || !(keys[i] in n) || !(keys[i] in p)) continue
      split(n[keys[i]], a, " "); split(p[keys[i]], b, " ")
      if (a[2] == "json") continue
      # The static file of the powerpc run at the same connections.
      split(p["json " a[3]], s, " ")
      what = (a[2] == "session" ? "session check" : "64 KiB range") " x" a[3]
      # Only the session check is of the small file size class.
      ratio = a[2] == "session" ? sprintf("%.2f", b[5] / (s[5] > 0 ? s[5] : 1)) : "-"
      printf "%-22s %12.1f %12.1f %8.2f %10.2f %10.2f %8.2f %12s\n", what, a[4], b[4], b[4] / a[4], a[5], b[5],
        b[5] / a[5], ratio
    }
  }' "$results"

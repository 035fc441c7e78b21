#!/bin/bash
# The music folder scanner (tunora-scan) beside Debian's supysonic scanner
# (supysonic-cli folder scan) on the same tagged MP3s, made by make_mp3s.py:
# a first scan, a scan with nothing changed, and a walk that only stats
# every file (find -printf) as the same run's baseline; wall time and peak
# memory (GNU time) of each. The targets: a tenth of supysonic's time,
# an unchanged scan within a few times the stat-only walk, and peak memory
# flat in the number of files (at most 1.2 times from 3,000 to 20,000).
#
#   bash bench/scanner/scan-bench.sh [--build-dir DIR] [--ppc-dir DIR] [--quick] [--large]
#
# 3,000 songs; --large adds 20,000 (a few minutes, most of them supysonic's).
# When the powerpc tree holds tunora-scan, the 3,000 are also scanned under
# qemu-user (no supysonic there: its ratio is to the native stat-only walk).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=build/release
ppc=build/ppc
sets=(3000)
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$2; shift 2 ;;
    --ppc-dir) ppc=$2; shift 2 ;;
    --quick) shift ;;
    --large) sets=(3000 20000); shift ;;
    *) echo "scan-bench: unknown option $1" >&2; exit 2 ;;
  esac
done
scan=$build/scanner/tunora-scan
[ -x "$scan" ] || { echo "scan-bench: no $scan" >&2; exit 1; }
command -v supysonic-cli > /dev/null || { echo "scan-bench: supysonic-cli missing (scripts/install-deps.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "seconds peak-KB" of a command (wall time to the millisecond), its
# output to $work/out.
measure() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$work/time" "$@" > "$work/out" 2> "$work/err" || {
    echo "scan-bench: failed: $*" >&2
    cat "$work/err" >&2
    exit 1
  }
  local end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') $(cat "$work/time")"
}
# The least of three runs, for the short ones that noise would swamp.
fastest() {
  local best="" kb=0 t k
  for _ in 1 2 3; do
    read -r t k < <(measure "$@")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    [ "$k" -gt "$kb" ] && kb=$k
  done
  echo "$best $kb"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }
verdict() { awk -v r="$1" -v most="$2" 'BEGIN { print (r <= most ? "target met" : "target MISSED") }'; }

declare -A memory
for count in "${sets[@]}"; do
  music=$work/music-$count
  mkdir -p "$work/root-$count" "$work/ppc-root"
  /usr/bin/python3 "$top/bench/scanner/make_mp3s.py" "$count" "$music"
  # Read once so every scanner finds the files in the page cache.
  find "$music" -type f -exec cat {} + > /dev/null

  read -r walk _ < <(fastest find "$music" -type f -printf '%s %T@ %i\n')
  read -r first firstKb < <(measure "$scan" --root "$work/root-$count" --music "$music")
  grep -q "^scan: $count files, $count added" "$work/out" || { echo "scan-bench: $(cat "$work/out")" >&2; exit 1; }
  read -r again againKb < <(fastest "$scan" --root "$work/root-$count" --music "$music")
  grep -q "^scan: $count files, 0 added, 0 updated, 0 removed" "$work/out" || {
    echo "scan-bench: $(cat "$work/out")" >&2
    exit 1
  }
  memory[$count]=$((firstKb > againKb ? firstKb : againKb))

  # supysonic reads supysonic.conf from the folder it runs in.
  supy=$work/supysonic-$count
  mkdir -p "$supy"
  printf '[base]\ndatabase_uri = sqlite:///%s/supysonic.db\n[webapp]\ncache_dir = %s/cache\nlog_level = WARNING\n' \
    "$supy" "$supy" > "$supy/supysonic.conf"
  (cd "$supy" && supysonic-cli folder add bench "$music" > /dev/null)
  read -r supyFirst _ < <(cd "$supy" && measure supysonic-cli folder scan bench)
  read -r supyAgain _ < <(cd "$supy" && measure supysonic-cli folder scan bench)

  r1=$(ratio "$first" "$supyFirst")
  r2=$(ratio "$again" "$supyAgain")
  r3=$(ratio "$again" "$walk")
  echo "$count MP3s, first scan:     tunora-scan ${first} s, supysonic ${supyFirst} s: ratio $r1 ($(verdict "$r1" 0.1), at most 0.1)"
  echo "$count MP3s, unchanged scan: tunora-scan ${again} s, supysonic ${supyAgain} s: ratio $r2 ($(verdict "$r2" 0.1), at most 0.1)"
  echo "$count MP3s, unchanged scan: ${again} s against a stat-only walk's ${walk} s: ratio $r3 ($(verdict "$r3" 5), at most 5)"
  echo "$count MP3s, peak memory: first scan ${firstKb} KB, unchanged scan ${againKb} KB"

  if [ "$count" = 3000 ] && [ -x "$ppc/scanner/tunora-scan" ]; then
    emulated=(qemu-ppc -L /usr/powerpc-linux-gnu "$ppc/scanner/tunora-scan")
    read -r pfirst _ < <(measure "${emulated[@]}" --root "$work/ppc-root" --music "$music")
    read -r pagain _ < <(measure "${emulated[@]}" --root "$work/ppc-root" --music "$music")
    echo "$count MP3s under qemu-ppc: first scan ${pfirst} s (supysonic natively ${supyFirst} s: ratio $(ratio "$pfirst" "$supyFirst")), unchanged ${pagain} s (ratio to the native stat-only walk $(ratio "$pagain" "$walk"))"
  fi
  rm -rf "$music"
done
if [ -n "${memory[20000]:-}" ]; then
  r=$(ratio "${memory[20000]}" "${memory[3000]}")
  echo "peak memory 20000 against 3000 MP3s: ${memory[20000]} KB / ${memory[3000]} KB: ratio $r ($(verdict "$r" 1.2), at most 1.2)"
fi

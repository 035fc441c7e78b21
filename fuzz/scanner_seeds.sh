#!/bin/bash
# The scanner tag fuzzer's seeds: the first 16 KiB of each song of the
# scanner tests' music folder. scanner_seeds.sh OUT
set -euo pipefail
out=$1
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$top/tests/scanner/make_music.py" "$work/music"
rm -rf "$out"
mkdir -p "$out"
n=0
find "$work/music" -type f ! -iname '*.jpg' -print0 | sort -z | while IFS= read -r -d '' song; do
  n=$((n + 1))
  head -c 16384 "$song" > "$out/seed-$n.${song##*.}"
done

#!/bin/bash
# make-media.sh leaves a folder it made itself as it is and says nothing:
# "making the demo music" belongs to the run that makes it.
set -euo pipefail
top=${1:?usage: demo-music-kept-test.sh SOURCE_DIR}
script=$top/web/demo/make-media.sh
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

mkdir -p "$out/media"
sha256sum "$script" | cut -c1-16 > "$out/media/.made-by"
touch "$out/media/kept.mp3"
bash "$script" "$out/media" > "$out/stdout" 2>&1 || { echo "make-media.sh exited with $?"; cat "$out/stdout"; exit 1; }
if [ -s "$out/stdout" ]; then echo "make-media.sh spoke about kept music:"; cat "$out/stdout"; exit 1; fi
[ -e "$out/media/kept.mp3" ] || { echo "make-media.sh remade a kept folder"; exit 1; }
echo "ok"

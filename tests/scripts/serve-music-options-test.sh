#!/bin/bash
# serve.sh refuses what --music, --data and --admin cannot serve before it
# installs, builds or starts anything: exit 2 with a line that says why, and
# no data folder made for a refused start, least of all inside the music.
set -euo pipefail
top=${1:?usage: serve-music-options-test.sh SOURCE_DIR}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/music/inner" "$out/elsewhere"
touch "$out/file"
ln -s "$out/elsewhere" "$out/link"
ln -s "$out/music/inner" "$out/into-music"
music_before=$(find "$out/music" | sort)

# Each case: the arguments, then what the message says.
cases=(
  "--data $out/d|go with --music"
  "--admin root2|go with --music"
  "--music $out/none|is no folder"
  "--music $out/file|is no folder"
  "--music $out/music --data $out/music|inside the music folder"
  "--music $out/music --data $out/music/inner/state|inside the music folder"
  "--music $out/music --data $out/into-music/state|inside the music folder"
  "--music $out/music/inner --data $out/music|inside the data folder"
  "--music $out/music --data $out/file|is no folder"
  "--music $out/music --data $out/link|is no folder"
  "--music / --data $out/d|may not be /"
  "--music $out/music --data /|may not be /"
  "--music $out/music --data $out/d --admin -x|--admin takes a name"
  "--music $out/music --data $out/d --admin a/b|--admin takes a name"
)
for case in "${cases[@]}"; do
  read -ra arguments <<< "${case%%|*}"
  status=0
  (cd "$out" && bash "$top/scripts/serve.sh" "${arguments[@]}" > "$out/stdout" 2> "$out/stderr") || status=$?
  [ "$status" = 2 ] || { echo "serve.sh ${case%%|*}: exit $status, not 2"; cat "$out/stderr"; exit 1; }
  grep -q -- "${case#*|}" "$out/stderr" ||
    { echo "serve.sh ${case%%|*} said: $(cat "$out/stderr")"; exit 1; }
  [ ! -s "$out/stdout" ] || { echo "serve.sh ${case%%|*} went on:"; cat "$out/stdout"; exit 1; }
done
[ ! -e "$out/d" ] || { echo "a refused start made its data folder"; exit 1; }
[ "$(find "$out/music" | sort)" = "$music_before" ] || { echo "a refused start made a folder in the music"; exit 1; }
echo "ok"

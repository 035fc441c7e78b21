#!/bin/bash
# serve.sh --music DIR --data DATA on a small folder of MP3s this test makes,
# both folders fresh, started twice:
# - the first start prints the administrator's line, the second none, and
#   names a file the programs' account may not read;
# - the songs show through the page's browse and the API, a song added and
#   one removed while serving show and go (tests/web/own-music-inside.sh);
# - the second start keeps the users, an app password, a star, a playlist
#   and the songs' ids;
# - the music folder is left as it was: names, modes, sizes, times.
#
#   own-music.sh BUILD_DIR [serve.sh options, e.g. --target powerpc]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: own-music.sh BUILD_DIR [serve.sh options]}
shift
fail() {
  echo "own-music: $*" >&2
  exit 1
}
# A folder only we may enter, as a clone or a home folder can be: the
# programs' account reaches the music through the server's own view of it.
work=$(mktemp -d "${TMPDIR:-/tmp}/own-music.XXXXXX")
trap 'rm -rf "$work"' EXIT
music=$work/music
data=$work/data

# song FILE TITLE ARTIST ALBUM TRACK: a second of tone, tagged.
song() {
  mkdir -p "$(dirname "$1")"
  ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i "sine=f=$((300 + $5 * 100)):d=1" -f wav - |
    lame --quiet -b 64 - "$1"
  id3v2 -t "$2" -a "$3" -A "$4" -T "$5" "$1" > /dev/null
}
song "$music/Ada Lark/First Light/01 Dawn.mp3" Dawn "Ada Lark" "First Light" 1
song "$music/Ada Lark/First Light/02 Noon.mp3" Noon "Ada Lark" "First Light" 2
song "$music/Birch/Low Tide/01 Shore.mp3" Shore Birch "Low Tide" 1
song "$music/Incoming/Leaving.mp3" Leaving Birch "Passing" 1
# Times a while back: a read that counted as an access would show, and a
# file of mode 0444, whose mode must stay.
# Where the programs run as an account of their own, a file only we may
# read is left out, and serve.sh names it.
if [ "$(id -u)" = 0 ]; then
  song "$music/Private/Locked.mp3" Locked Birch Private 1
  chmod 0600 "$music/Private/Locked.mp3"
fi
find "$music" -exec touch -d "2026-06-01 12:00:00" {} +
chmod 0444 "$music/Birch/Low Tide/01 Shore.mp3"

# listing [EXCEPT]: every entry but those below EXCEPT, with mode, size, and
# modification and access times.
listing() {
  (cd "$music" && find . ${1:+-path "./$1" -prune -o} -print0 | sort -z | xargs -0 stat -c '%n %a %s %Y %X')
}
before=$(listing Incoming)

# serve NAME COMMAND: one start with the run COMMAND; its output in $work/NAME.
serve() {
  local status=0
  bash "$top/scripts/serve.sh" --port 0 --build-dir "$build" --music "$music" --data "$data" "${@:3}" \
    --run "$2" > "$work/$1" 2>&1 || status=$?
  if [ "$status" != 0 ]; then
    tail -40 "$work/$1" >&2
    fail "the $1 start failed (exit $status)"
  fi
}
inside=$(printf '%q' "$top/tests/web/own-music-inside.sh")

serve first "bash $inside first $(printf '%q' "$music")" "$@"
grep '^own-music (' "$work/first" || true
[ "$(grep -c '^administrator: ' "$work/first")" = 1 ] || fail "the first start printed no administrator line, or more"
read -r _ admin password < <(grep '^administrator: ' "$work/first")
[ "$admin" = admin ] && [ "${#password}" -ge 16 ] || fail "the administrator line is not 'administrator: admin PASSWORD'"
if [ -e "$music/Private/Locked.mp3" ] && ! grep -q '^  Private/Locked.mp3: ' "$work/first"; then
  fail "the first start did not name the file it could not read"
fi
[ "$(stat -c %a "$data")" = 700 ] || fail "the data folder is mode $(stat -c %a "$data"), not 700"
after_first=$(listing Incoming)
[ "$before" = "$after_first" ] || fail "the first start changed the music folder: $(diff <(echo "$before") <(echo "$after_first"))"
state=$(grep '^own-music-state: ' "$work/first" | tail -1 | cut -d' ' -f2-) || fail "the first start's checks said nothing"

whole=$(listing)
serve second "bash $inside second $(printf '%q' "$music") $(printf '%q' "$admin:$password") $(printf '%q' "$state")" "$@"
grep '^own-music (' "$work/second" || true
if grep -q '^administrator: ' "$work/second"; then fail "the second start printed a password again"; fi
[ "$whole" = "$(listing)" ] || fail "the second start changed the music folder: $(diff <(echo "$whole") <(listing))"
echo "own-music: ok"

#!/bin/bash
# serve.sh --music DIR on a folder of one song per stored format (MP3, FLAC,
# AAC and ALAC in M4A, Ogg Vorbis, Opus) that this test encodes, end to
# end through the scanner: the API's songs say their suffix and content
# type, each streams as stored with its own type and as the MP3 an app
# asks for; the page gets the MP3 of what its browser cannot play (ALAC)
# and of any other format from a time.
#
#   own-formats.sh BUILD_DIR [serve.sh options]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
fail() {
  echo "own-formats: $*" >&2
  exit 1
}
if [ "${1:-}" = inside ]; then
  url=$TUNORA_WEB_URL
  api=$url/3rdparty/Tunora/webUI
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  printf '%s\n' "$password" | bash "$top/scripts/users.sh" --data "$TUNORA_SERVE_DATA" \
    --build-dir "${TUNORA_TOOL%/tools/tunora}" add listener > /dev/null || fail "no user added"
  curl -sf -o /dev/null -c "$work/jar" -H "Origin: $url" --data-urlencode user=listener \
    --data-urlencode "password=$password" "$api/login.cgi" || fail "the user cannot log in"
  key=$(curl -sf -b "$work/jar" -H "Origin: $url" --data-urlencode name=formats "$api/app_passwords.cgi" |
    jq -er .password) || fail "no app password"
  rest() {
    local endpoint=$1
    shift
    local query=(--data-urlencode v=1.16.1 --data-urlencode c=formats --data-urlencode "apiKey=$key")
    for pair in "$@"; do query+=(--data-urlencode "$pair"); done
    curl -sf -G "${query[@]}" "$url/rest/$endpoint"
  }
  # content_type FILE: the Content-Type its headers say; seconds FILE: its playing
  # time; near FILE S: whether that is S within a fifth of a second.
  content_type() { tr -d '\r' < "$1" | sed -n 's/^[Cc]ontent-[Tt]ype: //p' | head -1; }
  seconds() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
  near() { awk -v d="$(seconds "$1")" -v s="$2" 'BEGIN { exit !(d - s < 0.2 && s - d < 0.2) }'; }
  songs=$(rest search3 f=json query=Tone songCount=20 | jq -c '."subsonic-response".searchResult3.song')
  [ "$(jq length <<< "$songs")" = 6 ] || fail "search3 finds $(jq length <<< "$songs") of the six songs"
  page=$(curl -sf -b "$work/jar" "$api/browse.cgi?by=musiclib_music_all&limit=200")
  while IFS='|' read -r title suffix mime; do
    song=$(jq -c --arg t "$title" '.[] | select(.title == $t)' <<< "$songs")
    [ "$(jq -r .suffix <<< "$song") $(jq -r .contentType <<< "$song")" = "$suffix $mime" ] ||
      fail "$title: the API says $(jq -c '{suffix, contentType}' <<< "$song")"
    id=$(jq -r .id <<< "$song")
    curl -sf -G -D "$work/h" -o "$work/stored" --data-urlencode v=1.16.1 --data-urlencode c=formats \
      --data-urlencode "apiKey=$key" --data-urlencode "id=$id" "$url/rest/stream"
    [ "$(content_type "$work/h")" = "$mime" ] || fail "$title streams as $(content_type "$work/h")"
    curl -sf -G -D "$work/h" -o "$work/mp3" --data-urlencode v=1.16.1 --data-urlencode c=formats \
      --data-urlencode "apiKey=$key" --data-urlencode "id=$id" --data-urlencode format=mp3 "$url/rest/stream"
    [ "$(content_type "$work/h")" = audio/mpeg ] && near "$work/mp3" 3 ||
      fail "$title as MP3: $(content_type "$work/h"), $(seconds "$work/mp3") s"
    # The page: ALAC as MP3, the rest as stored; from a time, MP3 but for an MP3.
    pid=$(jq -r --arg t "$title" '.items[] | select(.title == $t) | .id' <<< "$page")
    curl -sf -D "$work/h" -o "$work/page" -b "$work/jar" "$api/stream.cgi?id=$pid"
    want=$mime
    [ "$title" = "Tone ALAC" ] && want=audio/mpeg
    [ "$(content_type "$work/h")" = "$want" ] || fail "$title on the page: $(content_type "$work/h")"
    curl -sf -D "$work/h" -o "$work/later" -b "$work/jar" "$api/stream.cgi?id=$pid&t=1.5"
    if [ "$suffix" != mp3 ]; then
      [ "$(content_type "$work/h")" = audio/mpeg ] && near "$work/later" 1.5 ||
        fail "$title from 1.5 s on the page: $(content_type "$work/h"), $(seconds "$work/later") s"
    fi
  done << 'LIST'
Tone MP3|mp3|audio/mpeg
Tone FLAC|flac|audio/flac
Tone AAC|m4a|audio/mp4
Tone ALAC|m4a|audio/mp4
Tone Vorbis|ogg|audio/ogg
Tone Opus|opus|audio/ogg
LIST
  echo "own-formats: inside ok"
  exit 0
fi

build=${1:?usage: own-formats.sh BUILD_DIR [serve.sh options]}
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/own-formats.XXXXXX")
trap 'rm -rf "$work"' EXIT
music=$work/music
mkdir -p "$music/Tones"
wav=$work/tone.wav
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i sine=f=440:d=3 -ac 2 -fflags +bitexact "$wav"
ffmpeg -nostdin -hide_banner -loglevel error -i "$wav" -c:a libmp3lame -b:a 128k -metadata "title=Tone MP3" \
  -metadata artist=Tones "$music/Tones/mp3.mp3"
flac --silent -T "TITLE=Tone FLAC" -T ARTIST=Tones -o "$music/Tones/flac.flac" "$wav"
ffmpeg -nostdin -hide_banner -loglevel error -i "$wav" -c:a aac -b:a 128k -metadata "title=Tone AAC" \
  -metadata artist=Tones "$music/Tones/aac.m4a"
ffmpeg -nostdin -hide_banner -loglevel error -i "$wav" -c:a alac -metadata "title=Tone ALAC" \
  -metadata artist=Tones "$music/Tones/alac.m4a"
oggenc --quiet -t "Tone Vorbis" -a Tones -o "$music/Tones/vorbis.ogg" "$wav"
opusenc --quiet --title "Tone Opus" --artist Tones "$wav" "$music/Tones/opus.opus"
bash "$top/scripts/serve.sh" --port 0 --build-dir "$build" --music "$music" --data "$work/data" "$@" \
  --run "bash $(printf '%q' "$top/tests/web/own-formats.sh") inside" > "$work/log" 2>&1 || {
  tail -30 "$work/log" >&2
  fail "the served checks failed"
}
grep -q '^own-formats: inside ok' "$work/log" || fail "the checks inside did not run"
echo "own-formats: ok"

#!/bin/bash
# Run inside scripts/serve.sh --music (--run) by tests/web/own-music.sh:
#   own-music-inside.sh first MUSIC
#     the fixture's songs through the page and the API; a user added with
#     the users command; a second server on the same data folder refused; a song added and one removed while serving show and
#     go within a bounded wait; a star, a rating, a play and a playlist
#     made; prints "own-music-state: ..." for the second start.
#   own-music-inside.sh second MUSIC ADMIN:PASSWORD STATE
#     all of that kept over the restart, the same ids; the administrator
#     logs in and has a scan made; the users command changes and removes.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
step=$1 music=$2
url=$TUNORA_WEB_URL
api=$url/3rdparty/Tunora/webUI
native=${TUNORA_TOOL%/tools/tunora}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "own-music ($step): $*" >&2
  exit 1
}
users() { bash "$top/scripts/users.sh" --data "$TUNORA_SERVE_DATA" --build-dir "$native" "$@"; }

# login NAME PASSWORD: a page session in the cookie jar $work/NAME.
login() {
  local code
  code=$(curl -s -o /dev/null -w '%{http_code}' -c "$work/$1" -H "Origin: $url" --data-urlencode "user=$1" \
    --data-urlencode "password=$2" "$api/login.cgi")
  [ "$code" = 200 ]
}
# app_key NAME: an app password of NAME's session, for the API.
app_key() {
  curl -sf -b "$work/$1" -H "Origin: $url" --data-urlencode name=own-music "$api/app_passwords.cgi" | jq -er .password
}
# rest KEY ENDPOINT [NAME=VALUE...]: the answer's "subsonic-response".
rest() {
  local key=$1 endpoint=$2
  shift 2
  local query=(--data-urlencode f=json --data-urlencode v=1.16.1 --data-urlencode c=own-music
    --data-urlencode "apiKey=$key")
  for pair in "$@"; do query+=(--data-urlencode "$pair"); done
  curl -sf -G "${query[@]}" "$url/rest/$endpoint" | jq '."subsonic-response"'
}
# page_titles NAME: the titles the page's list of every song shows.
page_titles() {
  curl -sf -b "$work/$1" "$api/browse.cgi?by=musiclib_music_all&limit=200" | jq -r '.items[].title' | sort | xargs
}
# song_id KEY TITLE: the id search3 finds for the title ("" for none).
song_id() { rest "$1" search3 "query=$2" | jq -r --arg t "$2" '[.searchResult3.song[]? | select(.title == $t)][0].id // ""'; }
# within SECONDS COMMAND...: true once COMMAND is, false after SECONDS.
within() {
  local until=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.5
  done
}
has_song() { [ -n "$(song_id "$1" "$2")" ]; }
lacks_song() { [ -z "$(song_id "$1" "$2")" ]; }
scan_over() { [ "$(rest "$1" getScanStatus | jq -r .scanStatus.scanning)" = false ]; }

# song FILE TITLE: a new tagged song, written beside and renamed into place,
# as a copy from elsewhere lands whole.
song() {
  ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i sine=f=660:d=1 -f wav - | lame --quiet -b 64 - "$1.part"
  id3v2 -t "$2" -a Birch -A Passing -T 2 "$1.part" > /dev/null
  mv "$1.part" "$1"
}

if [ "$step" = first ]; then
  listener_password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  printf '%s\n' "$listener_password" | users add listener > /dev/null || fail "the users command added no user"
  login listener "$listener_password" || fail "the user added while serving cannot log in"
  [ "$(page_titles listener)" = "Dawn Leaving Noon Shore" ] ||
    fail "the page lists '$(page_titles listener)', not the fixture's four songs"
  key=$(app_key listener) || fail "no app password"
  status=$(rest "$key" getScanStatus)
  [ "$(jq -r .scanStatus.scanning <<< "$status")" = false ] && [ "$(jq -r .scanStatus.count <<< "$status")" = 4 ] ||
    fail "getScanStatus after the first scan says $status"
  albums=$(rest "$key" getAlbumList2 type=alphabeticalByName | jq -r '[.albumList2.album[].name] | join(",")')
  [ "$albums" = "First Light,Low Tide,Passing" ] || fail "getAlbumList2 lists $albums"
  [ "$(rest "$key" startScan | jq -r .error.code)" = 50 ] || fail "a user who is no administrator started a scan"

  if bash "$top/scripts/serve.sh" --port 0 --build-dir "$native" --music "$music" --data "$TUNORA_SERVE_DATA" \
    --run true > "$work/again" 2>&1; then
    fail "a second server started on the data folder in use"
  fi
  grep -q 'another server uses the data folder' "$work/again" || fail "the second server said: $(tail -3 "$work/again")"

  song "$music/Incoming/Arriving.mp3" Arriving
  within 30 has_song "$key" Arriving || fail "a song added while serving did not show within 30 s"
  rm "$music/Incoming/Leaving.mp3"
  within 30 lacks_song "$key" Leaving || fail "a song removed while serving did not go within 30 s"
  [ "$(page_titles listener)" = "Arriving Dawn Noon Shore" ] || fail "the page lists '$(page_titles listener)' after the changes"

  ids=()
  for title in Dawn Noon Shore Arriving; do ids+=("$title=$(song_id "$key" "$title")"); done
  dawn=$(song_id "$key" Dawn) noon=$(song_id "$key" Noon) shore=$(song_id "$key" Shore)
  [ "$(rest "$key" star "id=$dawn" | jq -r .status)" = ok ] || fail "no star"
  [ "$(rest "$key" setRating "id=$noon" rating=4 | jq -r .status)" = ok ] || fail "no rating"
  [ "$(rest "$key" scrobble "id=$noon" submission=true | jq -r .status)" = ok ] || fail "no play counted"
  [ "$(rest "$key" createPlaylist name=Kept "songId=$dawn" "songId=$shore" | jq -r .status)" = ok ] ||
    fail "no playlist made"
  echo "own-music-state: listener:$listener_password $key ${ids[*]}"
  echo "own-music (first): the songs show through the page and the API, and come and go while serving"
  exit 0
fi

read -r credentials key ids <<< "$4"
listener_password=${credentials#listener:}
login listener "$listener_password" || fail "the user's password did not survive the restart"
[ "$(rest "$key" getUser username=listener | jq -r .status)" = ok ] || fail "the app password did not survive the restart"
for pair in $ids; do
  [ "$(song_id "$key" "${pair%%=*}")" = "${pair#*=}" ] || fail "the song ${pair%%=*} no longer has the id ${pair#*=}"
done
lacks_song "$key" Leaving || fail "the removed song is back"
id_of() { tr ' ' '\n' <<< "$ids" | sed -n "s/^$1=//p"; }
[ "$(rest "$key" getStarred2 | jq -r '[.starred2.song[]?.id] | join(",")')" = "$(id_of Dawn)" ] ||
  fail "the star did not survive the restart"
noon=$(rest "$key" getSong "id=$(id_of Noon)")
[ "$(jq -r .song.userRating <<< "$noon")" = 4 ] && [ "$(jq -r .song.playCount <<< "$noon")" = 1 ] ||
  fail "the rating or the play did not survive the restart: $noon"
playlist=$(rest "$key" getPlaylists | jq -r '[.playlists.playlist[]? | select(.name == "Kept")][0].id // ""')
[ -n "$playlist" ] || fail "the playlist did not survive the restart"
entries=$(rest "$key" getPlaylist "id=$playlist" | jq -r '[.playlist.entry[].id] | join(",")')
[ "$entries" = "$(id_of Dawn),$(id_of Shore)" ] || fail "the playlist holds $entries"

login "${3%%:*}" "${3#*:}" || fail "the administrator cannot log in with the password printed"
admin_key=$(app_key "${3%%:*}")
[ "$(rest "$admin_key" startScan | jq -r .scanStatus.scanning)" = true ] ||
  fail "startScan did not answer a scan under way"
within 30 scan_over "$admin_key" || fail "the scan asked for did not end within 30 s"
[ "$(rest "$admin_key" getScanStatus | jq -r .scanStatus.count)" = 4 ] || fail "the scan did not count four files"

[ "$(users list | cut -d' ' -f1 | xargs)" = "admin listener" ] || fail "the users command lists $(users list)"
printf 'changed-%s\n' "$listener_password" | users password listener > /dev/null
login listener "changed-$listener_password" || fail "the changed password does not log in"
users remove listener > /dev/null
if login listener "changed-$listener_password"; then fail "a removed user still logs in"; fi
echo "own-music (second): users, app password, star, rating, play, playlist and song ids kept over the restart"

#!/bin/bash
# Run by the browser stage beside serve.sh --target powerpc (--run), before
# the scenarios. Holds two things:
#  - every program lighttpd is handed, and every library of ours it loads, is
#    a 32-bit big-endian PowerPC object, and lighttpd runs the programs
#    through the emulator, as every worker of the pools runs under it;
#  - the target's programs answer as the native build's do: a seek by t=
#    starts at the same X-Tunora-Start-Offset with the same bytes, and a
#    cover (as stored and scaled, a song's own and the default picture) is
#    the same file. The native programs get the very request, on the same appliance.
set -euo pipefail
fail() {
  echo "target-programs: $*" >&2
  exit 1
}
for name in TUNORA_WEB_URL TUNORA_WEB_DOCROOT TUNORA_WEB_CONF TUNORA_WEB_NATIVE_PROGRAMS TUNORA_SIM_ROOT \
  TUNORA_DEMO_USERS TUNORA_DEMO_SONGS; do
  [ -n "${!name:-}" ] || fail "$name is not set: run this through scripts/serve.sh --target powerpc --run"
done
for tool in file powerpc-linux-gnu-readelf node curl cmp; do
  command -v "$tool" > /dev/null || fail "$tool is missing: run scripts/install-deps.sh"
done
webui=$TUNORA_WEB_DOCROOT/3rdparty/Tunora/webUI
api=$TUNORA_WEB_URL/3rdparty/Tunora/webUI
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- what lighttpd runs ----------------------------------------------------------
is_target_object() {
  local description
  description=$(file -bL "$1")
  [[ $description == "ELF 32-bit MSB "* && $description == *", PowerPC "* ]] ||
    fail "$1 is not a 32-bit big-endian PowerPC object: $description"
}
programs=("$webui"/*.cgi)
[ -e "${programs[0]}" ] || fail "no programs in $webui"
for program in "${programs[@]}"; do
  is_target_object "$program"
  # Our own shared libraries, where the program's run path finds them.
  runpath=$(powerpc-linux-gnu-readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  for library in $(powerpc-linux-gnu-readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(libtunora.*\)\]/\1/p'); do
    found=
    for folder in ${runpath//:/ }; do [ -e "$folder/$library" ] && found=$folder/$library && break; done
    [ -n "$found" ] || fail "$(basename "$program") needs $library, which its run path ($runpath) does not hold"
    is_target_object "$found"
  done
done
grep -Eq '^cgi\.assign = \("\.cgi" => "[^"]*/qemu-ppc"\)' "$TUNORA_WEB_CONF" ||
  fail "lighttpd does not run the programs through qemu-ppc: $(grep '^cgi.assign' "$TUNORA_WEB_CONF")"
# Each pool's workers: multiwatch's children, every one the emulator
# running the target's program.
for entry in ${TUNORA_WEB_POOL_KEEPERS:-}; do
  pool=${entry%%:*} keeper=${entry#*:}
  ps -o args= -p "$keeper" | grep -q "multiwatch .*/$pool\.cgi\$" || fail "no worker pool runs $pool.cgi"
  workers=$(ps -o args= --ppid "$keeper")
  [ -n "$workers" ] || fail "the pool of $pool.cgi has no workers"
  while read -r emulator program; do
    [[ $emulator == */qemu-ppc ]] || fail "a worker of $pool.cgi runs without the emulator: $emulator $program"
    is_target_object "$program"
  done <<< "$workers"
done
echo "target-programs: ${#programs[@]} programs and their libraries are 32-bit big-endian PowerPC, run by qemu-ppc;" \
  "so are the workers of the pools (${TUNORA_WEB_POOLS:-none})"

# --- the same answers on both CPUs ------------------------------------------------
json() { node -e "const v = JSON.parse(process.argv[1]); console.log($2)" "$1"; }
password=$(json "$TUNORA_DEMO_USERS" 'v.find((u) => u.user === "alice").password')
curl -sf -o /dev/null -D "$work/login" -H "Origin: $TUNORA_WEB_URL" --data-urlencode user=alice \
  --data-urlencode "password=$password" "$api/login.cgi" || fail "alice cannot log in"
cookie=$(tr -d '\r' < "$work/login" | sed -n 's/^Set-Cookie: \(id=[^;]*\).*/\1/p')
[ -n "$cookie" ] || fail "the login set no cookie"

# The native programs' state folder: their own, so that no cover the
# target's programs keep in the server's cache answers for them.
native_state=$(mktemp -d /tmp/target-programs-state.XXXXXX)
if [ -n "${TUNORA_SERVE_CGI_USER:-}" ]; then chown "$TUNORA_SERVE_CGI_USER" "$native_state"; fi
trap 'rm -rf "$work" "$native_state"' EXIT

# native PROGRAM PATH_INFO QUERY: the native program's answer to the request
# lighttpd passes the target's (from nginx in front, for a client on
# loopback), with the server's settings; the header block
# goes to $work/native.head, the body to $work/native.body.
native() {
  env -i PATH="$PATH" GATEWAY_INTERFACE=CGI/1.1 SERVER_PROTOCOL=HTTP/1.1 REQUEST_METHOD=GET \
    SCRIPT_NAME="/3rdparty/Tunora/webUI/$1" PATH_INFO="$2" QUERY_STRING="$3" REMOTE_ADDR=127.0.0.1 \
    HTTP_X_FORWARDED_FOR=127.0.0.1 TUNORA_TRUSTED_PROXIES=127.0.0.1 HTTP_HOST="${TUNORA_WEB_URL#http://}" \
    HTTP_COOKIE="$cookie" TUNORA_SIM_ROOT="$TUNORA_SIM_ROOT" TUNORA_WEB_STATE_DIR="$native_state" \
    TUNORA_CGI_USER="${TUNORA_SERVE_CGI_USER:-}" "$TUNORA_WEB_NATIVE_PROGRAMS/$1" < /dev/null > "$work/native"
  # The header block ends at the first empty line.
  awk '{ sub(/\r$/, "") } $0 == "" { exit } { print }' "$work/native" > "$work/native.head"
  local header_lines
  header_lines=$(awk 'BEGIN { RS = "\r?\n" } $0 == "" { print NR; exit }' "$work/native")
  tail -n +"$((header_lines + 1))" "$work/native" > "$work/native.body"
}
# target PATH: the server's answer, from the target's program.
target() {
  curl -s -D "$work/target.head" -o "$work/target.body" -b "$cookie" "$api/$1"
  tr -d '\r' < "$work/target.head" > "$work/target.head.plain"
}
header() { sed -n "s/^$1: //Ip" "$2" | head -1; }

song=$(json "$TUNORA_DEMO_SONGS" 'v.find((s) => s.library === "shared" && s.cover).id')
for seconds in 0 37 95; do
  target "stream.cgi?id=$song&t=$seconds"
  native stream.cgi "" "id=$song&t=$seconds"
  ppc=$(header X-Tunora-Start-Offset "$work/target.head.plain")
  x86=$(header X-Tunora-Start-Offset "$work/native.head")
  [ -n "$ppc" ] && [ "$ppc" = "$x86" ] ||
    fail "song $song at t=$seconds starts at '$ppc' on powerpc, '$x86' natively"
  [ "$seconds" = 0 ] || [ "$ppc" -gt 0 ] || fail "song $song at t=$seconds starts at 0"
  cmp -s "$work/target.body" "$work/native.body" || fail "song $song from t=$seconds: the bytes differ"
done
echo "target-programs: song $song seeks to the same offsets with the same bytes on both CPUs"

# A song's own picture, and the default picture of a song without one.
bare=$(json "$TUNORA_DEMO_SONGS" 'v.find((s) => s.library === "shared" && !s.cover).id')
for cover in "$song" "$bare"; do
  for query in "" "size=64" "size=300"; do
    what="the cover of $cover${query:+ ($query)}"
    target "getcover.cgi/ebdart/$cover.jpg${query:+?$query}"
    native getcover.cgi "/ebdart/$cover.jpg" "$query"
    status=$(awk 'NR == 1 { print $2 }' "$work/target.head.plain")
    [ "$status" = 200 ] || fail "$what answers $status on powerpc"
    [ -s "$work/target.body" ] || fail "$what is empty on powerpc"
    cmp -s "$work/target.body" "$work/native.body" ||
      fail "$what differs: $(wc -c < "$work/target.body") bytes on powerpc, $(wc -c < "$work/native.body") natively"
    echo "target-programs: $what is the same $(wc -c < "$work/target.body") bytes on both CPUs"
  done
done

curl -sf -o /dev/null --data "" -b "$cookie" -H "Origin: $TUNORA_WEB_URL" "$api/logout.cgi" || fail "the logout failed"

#!/bin/bash
# Ctrl-C stops a served run whole: scripts/serve.sh started as a terminal
# starts a job, then (walk) a walk of requests through every pool with a
# song still streaming, or (idle) nothing, then SIGINT to the group. Within
# five seconds nothing of the run may be left: no process in the run's
# private mount namespace (which every process of the run shares, also one
# whose parent is gone), and nothing answering at its address.
#
#   bash tests/web/ctrl_c_stops_all.sh BUILD_DIR native|powerpc walk|idle
# Run by scripts/test.d/46-web-stop.sh.
set -euo pipefail
build=$1
target=$2
mode=$3
top=$(cd "$(dirname "$0")/../.." && pwd)
log=$(mktemp)
serve=
namespace=
fail() {
  echo "ctrl-c ($target, $mode): $*" >&2
  grep -Ev '^  (alice|bob|admin)  ' "$log" | tail -20 >&2
  exit 1
}
of_the_run() { ps -e -o pid=,mntns=,args= | awk -v ns="$namespace" '$2 == ns'; }
# Whatever a failed run left is not left to the next.
cleanup() {
  if [ -n "$serve" ]; then kill -KILL -- "-$serve" 2> /dev/null || true; fi
  if [ -n "$namespace" ]; then of_the_run | awk '{ print $1 }' | xargs -r kill -KILL 2> /dev/null || true; fi
  rm -f "$log"
}
trap cleanup EXIT

# A job of its own, as a terminal starts one: its own process group, and
# SIGINT not ignored (as it is for a background command without job control).
set -m
bash "$top/scripts/serve.sh" --port 0 --build-dir "$build" --target "$target" > "$log" 2>&1 < /dev/null &
serve=$!
set +m
for _ in $(seq 1200); do
  grep -q '^Press Ctrl-C' "$log" && break
  kill -0 "$serve" 2> /dev/null || fail "serve.sh ended before it was ready"
  sleep 0.5
done
grep -q '^Press Ctrl-C' "$log" || fail "serve.sh was not ready in ten minutes"
url=$(sed -n 's|^The Tunora mobile front end is at \(http://[^/]*\)/$|\1|p' "$log")
[ -n "$url" ] || fail "no address in serve.sh's output"
# Held open, the namespace outlives its last process, so its number is
# not reused for another's while this looks for what is left in it.
exec {held}< "/proc/$serve/ns/mnt" || fail "serve.sh ($serve) is gone"
namespace=$(ps -o mntns= -p "$serve" | tr -d ' ')
[ -n "$namespace" ] && [ "$namespace" != "$(ps -o mntns= -p $$ | tr -d ' ')" ] ||
  fail "serve.sh ($serve) is not in a private mount namespace of its own"

song=
walk() {
  # The walk: a login, then each pool's program, the REST API and a song.
  local password api cookie path
  password=$(sed -n 's/^  alice  \([^ ]*\).*/\1/p' "$log")
  api=$url/3rdparty/Tunora/webUI
  cookie=$(curl -s -D - -o /dev/null -H "Origin: $url" --data-urlencode user=alice --data-urlencode "password=$password" \
    "$api/login.cgi" | tr -d '\r' | sed -n 's/^Set-Cookie: \(id=[^;]*\).*/\1/p')
  [ -n "$cookie" ] || fail "alice could not log in"
  for path in session.cgi 'menu.cgi?menu=root' 'browse.cgi' 'search.cgi?q=night' 'queue.cgi' \
    'getcover.cgi/ebdart/1.jpg'; do
    curl -s -o /dev/null --max-time 60 -H "Cookie: $cookie" "$api/$path" || fail "no answer to $path"
  done
  curl -s -o /dev/null --max-time 60 "$url/rest/ping.view?u=alice&p=$password&v=1.16.1&c=stop-test" ||
    fail "no answer from the REST API"
  # A song the client takes slowly: its answer is still going out at Ctrl-C.
  curl -s -o /dev/null --max-time 60 --limit-rate 20k -H "Cookie: $cookie" "$api/stream.cgi?id=1" &
  song=$!
  sleep 1
  kill -0 "$song" 2> /dev/null || fail "the song was not streaming at Ctrl-C"
}
if [ "$mode" = walk ]; then walk; else sleep 2; fi

kill -INT -- "-$serve"
stopped=$(date +%s%N)
for _ in $(seq 50); do
  [ -z "$(of_the_run)" ] && ! kill -0 "$serve" 2> /dev/null && break
  sleep 0.1
done
took=$((($(date +%s%N) - stopped) / 1000000))
left=$(of_the_run)
[ -z "$left" ] || fail "still running 5 s after Ctrl-C:
$left"
status=0
wait "$serve" || status=$?
serve=
[ "$status" = 130 ] || fail "serve.sh exited $status after Ctrl-C, not 130"
# What the client still has in its buffers it would read for a minute yet.
if [ -n "$song" ]; then
  kill "$song" 2> /dev/null || true
  wait "$song" 2> /dev/null || true
fi
if curl -s -o /dev/null --max-time 2 "$url/"; then fail "something still answers at $url"; fi
echo "ctrl-c ($target, $mode): nothing of the run left $took ms after Ctrl-C"

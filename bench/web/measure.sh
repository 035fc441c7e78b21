#!/bin/bash
# The load benchmark's measurement, run by load-bench.sh inside serve.sh
# (--run): 32 clients on loopback, each with a session of its own, first
# fetching a 64 KiB static file (the baseline), then doing the phone's
# cycle of session check, queue of 20 ids and a 64 KiB stream range.
# Fails on any error, any unexpected status, sessions left that were not
# logged in, or a CGI program still running afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
clients=${TUNORA_BENCH_CLIENTS:-32}
seconds=${TUNORA_BENCH_SECONDS:-30}
api=$TUNORA_WEB_URL/3rdparty/Tunora/webUI
password=$(echo "$TUNORA_DEMO_USERS" | grep -o '"password":"[^"]*","personal":true,"user":"alice"' |
  sed -E 's/"password":"([^"]*)".*/\1/')
[ -n "$password" ] || { echo "measure: no password for alice in TUNORA_DEMO_USERS" >&2; exit 1; }

# One session per client, logged in side by side (a login pauses a second).
sessions=$(mktemp -d)
for client in $(seq "$clients"); do
  curl -s -o /dev/null -D "$sessions/$client" -H "Origin: $TUNORA_WEB_URL" \
    --data-urlencode user=alice --data-urlencode "password=$password" "$api/login.cgi" &
done
wait
cookies=$(cat "$sessions"/* | tr -d '\r' | sed -n 's/^Set-Cookie: \(id=[^;]*\).*/\1/p')
rm -rf "$sessions"
logged_in=$(echo "$cookies" | grep -c . || true)
[ "$logged_in" = "$clients" ] || { echo "measure: only $logged_in of $clients logins worked" >&2; exit 1; }

head -c 65536 /dev/urandom > "$TUNORA_WEB_DOCROOT/bench-64k.bin"
export TUNORA_BENCH_COOKIES=$cookies
measure() {
  TUNORA_BENCH_MODE=$1 wrk -t "$clients" -c "$clients" -d "${seconds}s" --timeout 10s -s "$here/load.lua" \
    "$TUNORA_WEB_URL" | grep '^result '
}
echo "load: $clients clients on loopback, ${seconds} s each"
static=$(measure static)
cgi=$(measure cgi)

# Nothing may be left behind: the sessions are exactly the ones logged in,
# and every CGI process of this server has ended (those wrk cut off get a
# few seconds).
cgi_running() { ps -o comm= --ppid "$TUNORA_WEB_SERVER_PID" | grep -c '\.cgi$' || true; }
for _ in $(seq 50); do
  [ "$(cgi_running)" = 0 ] && break
  sleep 0.1
done
records=$(grep -c . /tmp/tunora_iphone.user || true)
missing=0
for cookie in $cookies; do grep -q ":${cookie#id=}:" /tmp/tunora_iphone.user || missing=$((missing + 1)); done
left=$(cgi_running)

echo "$static" "$cgi" "$records" "$missing" "$left" | awk -v clients="$clients" '{
  # result MODE requests rps p50 p99 errors unexpected 5xx (twice), then the checks
  printf "%-28s %10s %10s %10s %8s %10s %6s\n", "", "requests/s", "p50 ms", "p99 ms", "errors", "unexpected", "5xx"
  printf "%-28s %10.1f %10.2f %10.2f %8d %10d %6d\n", "static 64 KiB (baseline)", $4, $5, $6, $7, $8, $9
  printf "%-28s %10.1f %10.2f %10.2f %8d %10d %6d\n", "session+queue+range (CGI)", $13, $14, $15, $16, $17, $18
  printf "%-28s %10.3f %10.1f %10.1f\n", "CGI / baseline", $13 / $4, $14 / $5, $15 / $6
  printf "session records afterwards: %d (logged in: %d, missing: %d); CGI processes left: %d\n", $19, clients, $20, $21
  bad = $7 + $8 + $9 + $16 + $17 + $18 + ($19 != clients) + $20 + $21
  exit bad > 0
}'

#!/bin/bash
# target-bench.sh's measurement, run inside serve.sh (--run) once for each
# CPU: a small static JSON file (the baseline of the same run), the session
# check and a 64 KiB range of a song at 1 and 8 connections, each
# connection with a session of its own, every request timed by timed.lua. Appends "CPU KIND CONNECTIONS requests/s p50 p99 mean"
# (milliseconds) to the file TUNORA_BENCH_OUT names; fails on any socket
# error or unexpected status.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${TUNORA_BENCH_SECONDS:-10}
out=${TUNORA_BENCH_OUT:?TUNORA_BENCH_OUT names the results file}
api=$TUNORA_WEB_URL/3rdparty/Tunora/webUI
password=$(node -e 'console.log(JSON.parse(process.argv[1]).find((u) => u.user === "alice").password)' \
  "$TUNORA_DEMO_USERS")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for client in $(seq 8); do
  curl -s -o /dev/null -D "$work/login-$client" -H "Origin: $TUNORA_WEB_URL" --data-urlencode user=alice \
    --data-urlencode "password=$password" "$api/login.cgi" &
done
wait
cookies=$(cat "$work"/login-* | tr -d '\r' | sed -n 's/^Set-Cookie: \(id=[^;]*\).*/\1/p')
[ "$(echo "$cookies" | grep -c .)" = 8 ] || { echo "target-measure: not every login worked" >&2; exit 1; }
export TUNORA_BENCH_COOKIES=$cookies
webui=$TUNORA_WEB_DOCROOT/3rdparty/Tunora/webUI
printf '{"user":"bench","admin":false,"padding":"%s"}\n' "$(head -c 150 /dev/urandom | base64 -w 0)" \
  > "$webui/bench-small.json"

for kind in json session stream; do
  want=200
  [ "$kind" = stream ] && want=206
  for connections in 1 8; do
    logs=$work/logs
    rm -rf "$logs" && mkdir "$logs"
    socket=$(TUNORA_BENCH_TARGET=$kind TUNORA_BENCH_LOG_DIR=$logs wrk -t "$connections" -c "$connections" \
      -d "${seconds}s" --timeout 10s -s "$here/timed.lua" "$TUNORA_WEB_URL" | sed -n 's/^socket-errors //p')
    [ "$socket" = "0 0 0 0" ] || { echo "target-measure: $kind at $connections: socket errors $socket" >&2; exit 1; }
    bad=$(cat "$logs"/thread-* | awk -v want="$want" '$2 != want' | wc -l)
    [ "$bad" = 0 ] || { echo "target-measure: $kind at $connections: $bad answers not $want" >&2; exit 1; }
    cat "$logs"/thread-* | cut -d' ' -f1 | sort -n | awk -v cpu="$TUNORA_WEB_TARGET" -v kind="$kind" \
      -v connections="$connections" -v secs="$seconds" '
      { t[NR] = $1; sum += $1 }
      END {
        if (NR == 0) exit 1
        printf "%s %s %d %.1f %.3f %.3f %.3f\n", cpu, kind, connections, NR / secs,
          t[int((NR - 1) * 0.50) + 1] / 1000, t[int((NR - 1) * 0.99) + 1] / 1000, sum / NR / 1000
      }' >> "$out"
  done
done

#!/bin/bash
# The load benchmark's measurement, run by load-bench.sh inside serve.sh
# (--run). At 1, 8, 32 and 128 connections on loopback, each with a session
# of its own, every program the page uses is loaded alone, beside two static
# files of the same server in the same run (a small JSON file, and 64 KiB
# for the song range) and the empty C CGI program (the floor of a CGI
# request); each is reported as a ratio to the static file of its size
# class. Logins are timed while the session check is under load. Then the
# session check and a range again with 10,000 session records in the file,
# and the session check while 64 slow clients read songs at 16 KiB/s.
# Every request is timed by the wrk script itself.
#
# Fails on any socket error or unexpected status (each one is listed), on
# sessions lost, or on a CGI program still running afterwards; the ratios
# are reported, not judged (the machine is shared).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${TUNORA_BENCH_SECONDS:-10}
# The short run of the test command measures two connection counts.
default_connections="1 8 32 128"
[ "$seconds" -le 1 ] && default_connections="1 32"
read -r -a connections <<< "${TUNORA_BENCH_CONNECTIONS:-$default_connections}"
# The static files first: each program's ratio is to the one of its class.
# TUNORA_BENCH_TARGETS and TUNORA_BENCH_CROWD_TARGETS narrow a run to some
# of them (json first, the base of most).
read -r -a targets <<< "${TUNORA_BENCH_TARGETS:-json static empty session menu browse search queue cover stream}"
read -r -a crowd_targets <<< "${TUNORA_BENCH_CROWD_TARGETS:-json static empty session stream}"
crowd=${TUNORA_BENCH_CROWD:-10000}
api=$TUNORA_WEB_URL/3rdparty/Tunora/webUI
webui=$TUNORA_WEB_DOCROOT/3rdparty/Tunora/webUI
sessions=/tmp/tunora_iphone.user
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Accounts of the load's own, 16 sessions each: one account keeps 32 at most.
bash "$here/../../web/demo/load-users.sh" 8 > "$work/users"
mapfile -t accounts < "$work/users"

# The floor and the static file sit beside the programs, behind the same rules.
cp "$TUNORA_BUILD_DIR/bench/web/empty.cgi" "$webui/empty.cgi"
head -c 65536 /dev/urandom > "$webui/bench-64k.bin"
# About the size of a session check's answer, or a short list's.
printf '{"user":"bench","admin":false,"padding":"%s"}\n' "$(head -c 150 /dev/urandom | base64 -w 0)" \
  > "$webui/bench-small.json"

# login N: logs account N (of the load's, counted from 1) in; prints the
# cookie ("id=...") and, on standard error, the seconds it took.
login() {
  local headers=$work/login-$BASHPID account
  read -r -a account <<< "${accounts[($1 - 1) % ${#accounts[@]}]}"
  curl -s -o /dev/null -D "$headers" -w '%{time_total}\n' -H "Origin: $TUNORA_WEB_URL" \
    --data-urlencode "user=${account[0]}" --data-urlencode "password=${account[1]}" "$api/login.cgi" >&2
  tr -d '\r' < "$headers" | sed -n 's/^Set-Cookie: \(id=[^;]*\).*/\1/p'
  rm -f "$headers"
}

# One session per connection, logged in side by side (a login pauses a second).
most=0
for c in "${connections[@]}"; do [ "$c" -gt "$most" ] && most=$c; done
for client in $(seq "$most"); do login "$client" > "$work/cookie-$client" 2> /dev/null & done
wait
cookies=$(cat "$work"/cookie-*)
logged_in=$(echo "$cookies" | grep -c . || true)
[ "$logged_in" = "$most" ] || { echo "measure: only $logged_in of $most logins worked" >&2; exit 1; }
export TUNORA_BENCH_COOKIES=$cookies

# run TARGET CONNECTIONS SECONDS: one wrk run; prints
# "requests p50 p99 mean errors" (milliseconds) and lists bad answers in $work/bad.
run() {
  local target=$1 conns=$2 secs=$3 logs=$work/logs
  rm -rf "$logs" && mkdir "$logs"
  local socket
  socket=$(TUNORA_BENCH_TARGET=$target TUNORA_BENCH_LOG_DIR=$logs \
    wrk -t "$conns" -c "$conns" -d "${secs}s" --timeout 10s -s "$here/timed.lua" "$TUNORA_WEB_URL" |
    sed -n 's/^socket-errors //p')
  local want=200
  [ "$target" = stream ] && want=206
  cat "$logs"/thread-* | awk -v want="$want" -v what="$target at $conns" -v bad="$work/bad" \
    '$2 != want { n[$2]++ } END { for (s in n) printf "%s: %d answers with status %s\n", what, n[s], s >> bad }'
  cat "$logs"/thread-* | cut -d' ' -f1 | sort -n | awk -v socket="$socket" -v secs="$secs" '
    { t[NR] = $1; sum += $1 }
    END {
      split(socket, e, " "); errors = e[1] + e[2] + e[3] + e[4]
      if (NR == 0) { print 0, 0, 0, 0, errors; exit }
      p50 = t[int((NR - 1) * 0.50) + 1]; p99 = t[int((NR - 1) * 0.99) + 1]
      printf "%d %.3f %.3f %.3f %d\n", NR / secs, p50 / 1000, p99 / 1000, sum / NR / 1000, errors
    }'
  if [ -n "$socket" ] && [ "$socket" != "0 0 0 0" ]; then
    echo "$target at $conns: socket errors (connect read write timeout): $socket" >> "$work/bad"
  fi
}

# Logins timed one after the other while the session check is under load:
# prints their median in seconds, and logs each new session out again.
logins_under_load() {
  local conns=$1 count=$2 secs=$(($2 + 2))
  run session "$conns" "$secs" > /dev/null &
  local load=$!
  sleep 1
  local times=() cookie status turn
  for turn in $(seq "$count"); do
    cookie=$(login "$turn" 2> "$work/login-time")
    times+=("$(cat "$work/login-time")")
    if [ -z "$cookie" ]; then echo "login under load at $conns: no session" >> "$work/bad"; continue; fi
    status=$(curl -s -o /dev/null -w '%{http_code}' --data '' -H "Origin: $TUNORA_WEB_URL" -H "Cookie: $cookie" \
      "$api/logout.cgi")
    [ "$status" = 200 ] || echo "logout under load at $conns: status $status" >> "$work/bad"
  done
  wait "$load"
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

header() {
  printf '%-6s %-8s %9s %9s %9s %9s %7s   %s\n' conns what 'req/s' 'p50 ms' 'p99 ms' 'mean ms' errors \
    'x static file: p50 p99 mean'
}

# table TARGET...: every target at every connection count, json and static
# first (the 64 KiB file is the class of the range, the JSON file that of
# every other answer).
table() {
  header
  local c target line base json static
  for c in "${connections[@]}"; do
    json= static=
    for target in "$@"; do
      line=$(run "$target" "$c" "$seconds")
      case "$target" in json) json=$line ;; static) static=$line ;; esac
      base=$json
      case "$target" in static | stream) base=$static ;; esac
      echo "$c $target $line $base" | awk '{
        printf "%-6s %-8s %9d %9.2f %9.2f %9.2f %7d   %.2f %.2f %.2f\n", $1, $2, $3, $4, $5, $6, $7,
          $4 / ($9 > 0 ? $9 : 1), $5 / ($10 > 0 ? $10 : 1), $6 / ($11 > 0 ? $11 : 1) }'
    done
    [ "$c" = 1 ] && continue
    printf '%-6s %-8s median %.2f s\n' "$c" login "$(logins_under_load "$c" "$((seconds >= 10 ? 7 : 3))")"
  done
}

# TUNORA_BENCH_PARTS: which of the three parts run (own records, the
# crowd, slow clients); all by default.
parts=" ${TUNORA_BENCH_PARTS:-own crowd slow} "
part() { [[ "$parts" == *" $1 "* ]]; }

echo "load: ${seconds} s a run, every request timed by the client; ratios to a static file of the same size class"
if part own; then
  echo "== $(grep -c . "$sessions") session records"
  table "${targets[@]}"
fi

# The crowd: the same records again behind $crowd others, so a check scans them all.
if part crowd; then
  awk -v n="$crowd" 'BEGIN { srand(7); a = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789."
    for (i = 0; i < n; i++) { id = ""; for (k = 0; k < 13; k++) id = id substr(a, int(rand() * 63) + 1, 1)
      printf "10.%d.%d.%d:crowd%d:%s:%d:%d:1\n", i % 250, int(i / 250) % 250, 7, i, id, i, i } }' > "$work/crowd"
  flock /tmp/tunora_iphone.user.lock sh -c "cat '$sessions' >> '$work/crowd' && cat '$work/crowd' > '$sessions'"
  echo "== $(grep -c . "$sessions") session records"
  table "${crowd_targets[@]}"
  flock /tmp/tunora_iphone.user.lock sh -c "grep -v '^[^:]*:crowd[0-9]*:' '$sessions' > '$work/own'; cat '$work/own' > '$sessions'"
fi

# Slow phones: 64 clients each read a whole song at 16 KiB/s while the
# session check and a 64 KiB range are measured again, beside the same
# without them just before. A reader that held a worker would leave the
# range waiting for one.
slow_clients=64
slow_table() {
  local label=$1 target conns line
  for target in session stream; do
    for conns in 1 8; do
      [ "$target" = stream ] && [ "$conns" = 8 ] && continue
      line=$(run "$target" "$conns" "$seconds")
      printf '%s %s %s %s\n' "$label" "$target" "$conns" "$line" >> "$work/slow"
    done
  done
}
if part slow; then
  : > "$work/slow"
  slow_table quiet
  python3 "$here/slow_readers.py" "$TUNORA_WEB_URL" "$slow_clients" 16384 "$((seconds * 3 + 4))" \
    > "$work/slow-read" &
  readers=$!
  sleep 2
  slow_table slow
  wait "$readers"
  read -r _ slow_bytes slow_bad < "$work/slow-read"
  echo "== $slow_clients slow clients reading songs at 16 KiB/s ($((slow_bytes / slow_clients / 1024)) KiB each)"
  printf '%-6s %-8s %12s %12s %14s %14s %7s\n' conns what 'quiet p50' 'quiet p99' 'slow p50' 'slow p99' 'p50 x'
  awk '$1 == "quiet" { q[$2 " " $3] = $0 } $1 == "slow" { s[$2 " " $3] = $0; order[++n] = $2 " " $3 }
    END { for (i = 1; i <= n; i++) { split(q[order[i]], a, " "); split(s[order[i]], b, " ")
      printf "%-6s %-8s %12.2f %12.2f %14.2f %14.2f %7.2f\n", a[3], a[2], a[5], a[6], b[5], b[6], b[5] / (a[5] > 0 ? a[5] : 1) } }' \
    "$work/slow"
  [ "$slow_bad" = 0 ] || echo "slow clients: $slow_bad answers not 200" >> "$work/bad"
fi

# Nothing may be left behind: every session logged in is still there, and
# every CGI process of this server has ended (those wrk cut off get a few seconds).
cgi_running() { ps -o comm= --ppid "$TUNORA_WEB_SERVER_PID" | grep -c '\.cgi$' || true; }
for _ in $(seq 50); do
  [ "$(cgi_running)" = 0 ] && break
  sleep 0.1
done
missing=0
for cookie in $cookies; do grep -q ":${cookie#id=}:" "$sessions" || missing=$((missing + 1)); done
left=$(cgi_running)
echo "sessions afterwards: $(grep -c . "$sessions") (logged in: $most, missing: $missing); CGI processes left: $left"
if [ -s "$work/bad" ]; then
  echo "bad answers:"
  cat "$work/bad"
fi
[ ! -s "$work/bad" ] && [ "$missing" = 0 ] && [ "$left" = 0 ]

#!/bin/bash
# Sessions stay whole while programs die: 64 clients log in, check and log
# out through the server while CGI programs are SIGKILLed at random, and
# the session pool's workers too, in the middle of the checks they serve.
# Then every record in the session file must be whole, every session in it
# must pass the check, every session logged out must be refused, a check
# whose worker died got a clean refusal, and the pool is whole again.
#
# Run by scripts/test.d/45-web-kill.sh inside scripts/serve.sh (--run).
# TUNORA_KILL_TURNSTILE=off plants a folder where the session lock queue's
# file goes (in the programs' state folder), so that every program falls
# back to the library's own lock poll.
set -euo pipefail
clients=${TUNORA_KILL_CLIENTS:-64}
seconds=${TUNORA_KILL_SECONDS:-15}
turnstile=${TUNORA_KILL_TURNSTILE:-on}
api=$TUNORA_WEB_URL/3rdparty/Tunora/webUI
sessions=/tmp/tunora_iphone.user
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "killed-programs ($turnstile): $*" >&2
  exit 1
}

# Accounts of the test's own, eight clients each: one account keeps 32
# sessions at most, and killed logins leave records behind.
here=$(cd "$(dirname "$0")" && pwd)
users=()
declare -A passwords
while read -r user password; do
  users+=("$user")
  passwords[$user]=$password
done < <(bash "$here/../../web/demo/load-users.sh" 8)

if [ "$turnstile" = off ]; then
  rm -f "$TUNORA_WEB_STATE_DIR/session-lock-queue"
  mkdir "$TUNORA_WEB_STATE_DIR/session-lock-queue"
fi
# What the programs write to standard error lands in lighttpd's output, and
# the workers' in the pools' log.
program_logs=("$TUNORA_WEB_LOGS/lighttpd-out.log" "$TUNORA_WEB_LOGS/workers.log")
touch "${program_logs[@]}"
errors_before=()
for log in "${program_logs[@]}"; do errors_before+=("$(wc -l < "$log")"); done

# status METHOD URL [curl options]: the answer's status, 000 when none came.
status() {
  local method=$1 url=$2
  shift 2
  curl -s -o /dev/null -w '%{http_code}' --max-time 90 -X "$method" "$@" "$url" || true
}

# One client: login, a few checks, logout, a check after it, again and
# again until the deadline. Each line: what, session id, status.
client() {
  local log=$work/client-$1 deadline=$2 user id headers=$work/headers-$1
  while [ "$(date +%s)" -lt "$deadline" ]; do
    user=${users[RANDOM % ${#users[@]}]}
    code=$(curl -s -o /dev/null -D "$headers" -w '%{http_code}' --max-time 90 -H "Origin: $TUNORA_WEB_URL" \
      --data-urlencode "user=$user" --data-urlencode "password=${passwords[$user]}" "$api/login.cgi" || true)
    id=$(tr -d '\r' < "$headers" | sed -n 's/^Set-Cookie: id=\([^;]*\).*/\1/p')
    echo "login ${id:--} $code" >> "$log"
    [ "$code" = 200 ] && [ -n "$id" ] || continue
    for _ in $(seq $((RANDOM % 4 + 1))); do
      echo "check $id $(status GET "$api/session.cgi" -H "Cookie: id=$id")" >> "$log"
    done
    echo "logout $id $(status POST "$api/logout.cgi" --data '' -H "Origin: $TUNORA_WEB_URL" -H "Cookie: id=$id")" >> "$log"
    echo "after $id $(status GET "$api/session.cgi" -H "Cookie: id=$id")" >> "$log"
  done
}

cgi_pids() { ps -o pid=,comm= --ppid "$TUNORA_WEB_SERVER_PID" | awk '$2 ~ /\.cgi$/ { print $1 }'; }
# The session pool: multiwatch and the workers it keeps. A worker is killed
# once it has run two seconds: one that dies within a second of its
# start is taken for a program that cannot start, and after three such
# deaths its slot is given up.
pool_keeper=$(tr ' ' '\n' <<< "${TUNORA_WEB_POOL_KEEPERS:-}" | sed -n 's/^session://p')
[ -n "$pool_keeper" ] || fail "no worker pool serves session.cgi"
seasoned_workers() { ps -o pid=,etimes= --ppid "$pool_keeper" | awk '$2 >= 2 { print $1 }'; }

deadline=$(($(date +%s) + seconds))
pids=()
for n in $(seq "$clients"); do
  client "$n" "$deadline" &
  pids+=($!)
done
# The killers: a random running program every few milliseconds, and a
# seasoned worker of the session pool every few tenths of a second (with
# 64 clients checking, a worker is nearly always inside a request).
nginx_errors=$TUNORA_WEB_LOGS/nginx-error.log
cut_off='while reading response header from upstream'
resets_before=$(grep -c "$cut_off" "$nginx_errors" || true)
kill_workers() {
  local workers killed=0
  while [ "$(date +%s)" -lt "$deadline" ]; do
    mapfile -t workers < <(seasoned_workers)
    if [ "${#workers[@]}" -gt 0 ]; then
      kill -KILL "${workers[RANDOM % ${#workers[@]}]}" 2> /dev/null && killed=$((killed + 1)) || true
    fi
    sleep "0.$((RANDOM % 4 + 2))"
  done
  echo "$killed" > "$work/workers-killed"
}
kill_workers &
worker_killer=$!
# Checks without a session beside the clients keep the pool's workers busy,
# so that most kills land inside a request; they answer 401 (or, cut off,
# a 502 or 503).
hammer() {
  local urls=()
  for _ in $(seq 200); do urls+=(-o /dev/null "$api/session.cgi"); done
  while [ "$(date +%s)" -lt "$deadline" ]; do
    curl -s -w '%{http_code}\n' --max-time 90 "${urls[@]}" >> "$work/hammer-$1" || true
  done
}
for n in 1 2 3 4; do
  hammer "$n" &
  pids+=($!)
done
kills=0
while [ "$(date +%s)" -lt "$deadline" ]; do
  mapfile -t running < <(cgi_pids)
  if [ "${#running[@]}" -gt 0 ]; then
    kill -KILL "${running[RANDOM % ${#running[@]}]}" 2> /dev/null && kills=$((kills + 1)) || true
  fi
  sleep "0.00$((RANDOM % 9 + 1))"
done
wait "$worker_killer"
worker_kills=$(cat "$work/workers-killed")
for pid in "${pids[@]}"; do wait "$pid"; done
for _ in $(seq 100); do
  [ -z "$(cgi_pids)" ] && break
  sleep 0.1
done
[ -z "$(cgi_pids)" ] || fail "CGI programs still running after the clients ended"
cat "$work"/client-* > "$work/all"

# The pool has its workers back, each a fresh one where one was killed.
for _ in $(seq 100); do
  [ "$(ps -o pid= --ppid "$pool_keeper" | wc -l)" = "$TUNORA_WEB_WORKERS" ] && break
  sleep 0.1
done
workers_now=$(ps -o pid= --ppid "$pool_keeper" | wc -l)
[ "$workers_now" = "$TUNORA_WEB_WORKERS" ] ||
  fail "the session pool has $workers_now workers after the kills, not $TUNORA_WEB_WORKERS"
# A check whose worker died mid-request was refused whole (nginx's 502 with
# its JSON error, or the program's own 503), never cut off or left without
# an answer.
resets=$(($(grep -c "$cut_off" "$nginx_errors" || true) - resets_before))
awk '$1 == "check" && $3 != 200 && $3 != 502 && $3 != 503 { print; bad = 1 } END { exit bad }' "$work/all" \
  > "$work/unclean" || fail "checks that ended otherwise than 200, 502 or 503: $(head -3 "$work/unclean")"
cat "$work"/hammer-* | awk '$1 != 401 && $1 != 502 && $1 != 503 { print; bad = 1 } END { exit bad }' \
  > "$work/unclean" || fail "checks without a session that ended otherwise than 401, 502 or 503: $(head -3 "$work/unclean")"

# While a session was live, its checks answered 200, or failed as a killed
# program does (5xx, or no answer): never 401.
awk '$1 == "check" && $3 == 401 { print; bad = 1 } END { exit bad }' "$work/all" > "$work/refused-live" ||
  fail "a live session was refused: $(head -3 "$work/refused-live")"

# Every record is whole, and no id is in the file twice.
if [ -s "$sessions" ]; then
  [ -z "$(tail -c 1 "$sessions")" ] || fail "the session file does not end with a line break"
  if grep -Evn '^[^:]+:[^:]+:[./0-9A-Za-z]{13}:[0-9]+:[0-9]+:1$' "$sessions" > "$work/torn"; then
    fail "records not whole: $(head -3 "$work/torn")"
  fi
  duplicates=$(cut -d: -f3 "$sessions" | sort | uniq -d | head -3)
  [ -z "$duplicates" ] || fail "ids in the file twice: $duplicates"
fi

# Every session left in the file is good, however its programs ended.
cut -d: -f3 "$sessions" > "$work/live" || true
while read -r id; do
  code=$(status GET "$api/session.cgi" -H "Cookie: id=$id")
  [ "$code" = 200 ] || fail "session $id is in the file, but its check answers $code"
done < "$work/live"

# Every session logged out (200) is gone and refused, then and now.
awk '$1 == "logout" && $3 == 200 { print $2 }' "$work/all" | sort -u > "$work/ended"
awk '$1 == "after" { print $2, $3 }' "$work/all" > "$work/after"
while read -r id; do
  grep -qxF "$id" "$work/live" && fail "session $id was logged out but is still in the file"
  code=$(status GET "$api/session.cgi" -H "Cookie: id=$id")
  [ "$code" = 401 ] || fail "session $id was logged out, but its check answers $code"
  awk -v id="$id" '$1 == id && $2 == 200 { found = 1 } END { exit !found }' "$work/after" &&
    fail "session $id was logged out, yet a check right after it answered 200"
done < "$work/ended"

# A session that logged in and whose logout never ran to the end is either
# still in the file (and good, above) or was removed by a logout that died
# after its removal; one that never reached its logout must be in the file.
awk '$1 == "login" && $3 == 200 { login[$2] = 1 } $1 == "logout" { tried[$2] = 1 }
     END { for (id in login) if (!(id in tried)) print id }' "$work/all" > "$work/unended"
while read -r id; do
  grep -qxF "$id" "$work/live" || fail "session $id was never logged out, but its record is gone"
done < "$work/unended"

logins=$(awk '$1 == "login" && $3 == 200' "$work/all" | wc -l)
requests=$(wc -l < "$work/all")
fallbacks=0
for i in "${!program_logs[@]}"; do
  found=$(tail -n +"$((errors_before[i] + 1))" "${program_logs[i]}" | grep -c "library's own lock poll" || true)
  fallbacks=$((fallbacks + found))
done
echo "killed-programs ($turnstile): $clients clients, $seconds s: $requests requests, $logins logins," \
  "$kills programs and $worker_kills workers killed ($resets inside a request, each refused cleanly);" \
  "$(grep -c . "$sessions" || true) sessions left, all good;" \
  "$(wc -l < "$work/ended") logged out, all refused; $fallbacks lines on falling back to the library's poll" \
  "(logged once a minute)"
[ "$kills" -gt 0 ] || fail "no program was killed"
[ "$resets" -gt 0 ] || fail "no worker was killed inside a request"
[ "$logins" -gt 0 ] || fail "no login worked"
if [ "$turnstile" = off ]; then
  [ "$fallbacks" -gt 0 ] || fail "the programs did not fall back to the library's poll"
else
  [ "$fallbacks" = 0 ] || fail "$fallbacks programs fell back to the library's poll"
fi

#!/bin/bash
# Run inside scripts/serve.sh (--run) by scripts/test.d/49-web-server.sh:
# the servers keep apart from each other and from the machine's other
# accounts. nginx's workers, icecast2 and the feeds each run as an account
# of its own that nothing else runs as; the logs folder is root's and each
# log 0640, owned by root or the one server that opens it; the pools'
# sockets and lighttpd's (which has no port) let nginx's account in and
# nobody else; nginx's early messages go to the logs; and after REST calls that
# carry p=, t=/s=, apiKey= and password=, and one refused with a too large
# body (which nginx's error log records with its request line), no log
# holds any of their values.
set -euo pipefail
fail() {
  echo "server-accounts: $*" >&2
  exit 1
}
logs=$TUNORA_WEB_LOGS
namespace=$(ps -o mntns= -p $$ | tr -d ' ')
# user and command of each process of this run
of_the_run() { ps -e -o mntns=,user:32=,comm= | awk -v ns="$namespace" '$1 == ns { print $2, $3 }'; }
really_root=0
if [ "$(id -u)" = 0 ] && awk '$1 == 0 && $2 == 0 && $3 == 4294967295 { found = 1 } END { exit !found }' \
  /proc/self/uid_map; then really_root=1; fi

# --- accounts ------------------------------------------------------------------
declare -A account_of=([nginx]=tunora-web [icecast2]=tunora-radio [ezstream]=tunora-feed)
if [ "$really_root" = 1 ]; then
  # nginx's master is root's: it reads the TLS key, then lowers its workers.
  users=$(of_the_run | awk '$2 == "nginx" { print $1 }' | sort -u | xargs)
  [ "$users" = "root tunora-web" ] || fail "nginx runs as '$users', not root (master) and tunora-web (workers)"
  for program in icecast2 ezstream; do
    users=$(of_the_run | awk -v c="$program" '$2 == c { print $1 }' | sort -u | xargs)
    [ "$users" = "${account_of[$program]}" ] || fail "$program runs as '$users', not ${account_of[$program]}"
  done
  for program in "${!account_of[@]}"; do
    account=${account_of[$program]}
    # On the whole machine (other runs too): nothing else runs as it.
    others=$(ps -u "$account" -o comm= | sort -u | grep -vx "$program" | xargs || true)
    [ -z "$others" ] || fail "$account also runs: $others"
    shell=$(getent passwd "$account" | cut -d: -f7)
    [ "$shell" = /usr/sbin/nologin ] || fail "$account has the shell $shell"
  done
  # The radio's passwords: icecast2's config its account's alone, each
  # feed's the feeds' account's.
  for config in "$TUNORA_WEB_RADIO_CONFIG" "$(dirname "$TUNORA_WEB_RADIO_CONFIG")"/feed-*.xml; do
    case "$config" in */icecast.xml) want=tunora-radio ;; *) want=tunora-feed ;; esac
    [ "$(stat -c '%U %a' "$config")" = "$want 600" ] ||
      fail "$(basename "$config") is $(stat -c '%U %a' "$config"), not $want's at 0600"
  done
else
  echo "server-accounts: not really root (a user namespace): the accounts are not checked"
fi

# --- the logs ------------------------------------------------------------------
read -r owner mode < <(stat -c '%U %a' "$logs")
[ "$owner" = root ] || fail "the logs folder is $owner's"
[ $((8#$mode & 8#022)) = 0 ] || fail "the logs folder has mode $mode"
if [ "$really_root" = 1 ]; then
  if setpriv --reuid=tunora-web --regid=tunora-web --clear-groups ln -s /etc/shadow "$logs/planted" 2> /dev/null; then
    rm -f "$logs/planted"
    fail "nginx's account can plant a link in the logs folder"
  fi
fi
# expect_logs_private: every log 0640 or tighter, and its owner root or
# the account of the server that opens it itself.
expect_logs_private() {
  local file owner mode allowed
  for file in "$logs"/*; do
    read -r owner mode < <(stat -c '%U %a' "$file")
    [ -f "$file" ] || fail "$file is no plain file"
    [ $((8#$mode & 8#137)) = 0 ] || fail "$(basename "$file") has mode $mode"
    case "$(basename "$file")" in
      nginx-*) allowed="root tunora-web" ;;
      icecast-access.log | icecast-error.log) allowed="root tunora-radio" ;;
      *) allowed=root ;;
    esac
    [ "$really_root" = 0 ] || [[ " $allowed " == *" $owner "* ]] || fail "$(basename "$file") is $owner's"
  done
}
expect_logs_private

# --- the pools' sockets ----------------------------------------------------------
# connects ACCOUNT SOCKET: whether that account gets a connection (curl's
# code 7 is "could not connect"; anything else came past connect()).
connects() {
  local code=0
  setpriv --reuid="$1" --regid="$(id -g "$1")" --clear-groups \
    curl -s -o /dev/null --max-time 5 --unix-socket "$2" http://pool/ 2> /dev/null || code=$?
  [ "$code" != 7 ]
}
for pool in $TUNORA_WEB_POOLS; do
  socket=${TUNORA_WEB_POOL_DIR:-/tmp/tunora-web/pools}/$pool.sock
  [ -S "$socket" ] || fail "no socket for the pool $pool"
  read -r owner mode < <(stat -c '%U %a' "$socket")
  [ "$mode" = 600 ] || fail "the $pool pool's socket has mode $mode"
  if [ "$really_root" = 1 ]; then
    [ "$owner" = tunora-web ] || fail "the $pool pool's socket is $owner's"
    connects tunora-web "$socket" || fail "nginx's account cannot reach the $pool pool"
    for account in nobody tunora-radio tunora-feed www-data; do
      ! connects "$account" "$socket" || fail "$account reaches the $pool pool's socket"
    done
  fi
done

# --- lighttpd ------------------------------------------------------------------------
# lighttpd believes the X-Forwarded-For of whoever reaches it: it has no
# port, and its socket lets nginx's account in and nobody else.
lighttpd_pid=$TUNORA_WEB_SERVER_PID
[ "$(ps -o comm= -p "$lighttpd_pid")" = lighttpd ] || fail "no lighttpd at $lighttpd_pid"
listening=$(ss -H -l -n -p -t -u | grep -F "pid=$lighttpd_pid," | awk '{ print $1, $5 }' | xargs || true)
[ -z "$listening" ] || fail "lighttpd listens on $listening"
backend_sockets=$(ss -H -l -x -p | grep -F "pid=$lighttpd_pid," | awk '{ print $5 }' || true)
[ -n "$backend_sockets" ] || fail "lighttpd listens on no unix socket"
if [ "$really_root" = 1 ]; then
  for socket in $backend_sockets; do
    connects tunora-web "$socket" || fail "nginx's account cannot reach lighttpd"
    for account in nobody tunora-radio tunora-feed www-data; do
      ! connects "$account" "$socket" || fail "$account reaches lighttpd's socket $socket"
    done
  done
fi
# What nginx reports before it has read its settings stays in the run's logs.
master=$(ps -e -o pid=,ppid=,mntns=,comm= | awk -v ns="$namespace" '$3 == ns && $4 == "nginx" { parent[$1] = $2 }
  END { for (p in parent) if (!(parent[p] in parent)) print p }')
[ -n "$master" ] || fail "no nginx master in this run"
[[ "$(tr '\0' ' ' < "/proc/$master/cmdline")" == *" -e $logs/"* ]] ||
  fail "nginx starts without -e into the logs: $(tr '\0' ' ' < "/proc/$master/cmdline")"

# --- no credential in any log -------------------------------------------------------
password=$(jq -r '.[] | select(.user == "alice") | .password' <<< "$TUNORA_DEMO_USERS")
[ -n "$password" ] || fail "no password for alice"
token=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
salt=salt$RANDOM$RANDOM
key=key$RANDOM$RANDOM$RANDOM
other=pw$RANDOM$RANDOM$RANDOM
rest=$TUNORA_WEB_URL/rest/ping.view
common="u=alice&v=1.16.1&c=accounts-test"
for query in "$common&p=$password" "$common&p=enc:$(printf %s "$password" | od -An -tx1 | tr -d ' \n')" \
  "$common&t=$token&s=$salt" "v=1.16.1&c=accounts-test&apiKey=$key" "$common&password=$other&P=$other" \
  "$common&p=$other&p=$password&p=$key"; do
  [ "$(curl -s -o /dev/null -w '%{http_code}' "$rest?$query")" = 200 ] || fail "no answer to a REST call"
done
# Too large: nginx refuses it and its error log names the request.
head -c 100000 /dev/zero | curl -s -o /dev/null --data-binary @- "$rest?$common&p=$password" || true
secrets=("$password" "$token" "$salt" "$key" "$other")
found=
for _ in $(seq 50); do
  found=$(grep -c 'client intended to send too large body' "$logs/nginx-error.log" || true)
  [ "$found" -gt 0 ] && break
  sleep 0.1
done
[ "$found" -gt 0 ] || fail "nginx's error log does not name the refused request"
# Each call is there, with what is no credential; the one with more
# credentials than are cut out, without its query.
calls=$(grep -c '/rest/ping.view?[^ ]*c=accounts-test' "$logs/nginx-access.log" || true)
[ "$calls" -ge 5 ] || fail "the access log shows $calls of the calls' queries"
grep -qF '/rest/ping.view?(query hidden)' "$logs/nginx-access.log" || fail "the access log shows a query of three p="
for secret in "${secrets[@]}"; do
  if grep -rlF -- "$secret" "$logs" > /dev/null; then
    fail "a log holds a credential: $(grep -rlF -- "$secret" "$logs" | xargs -n1 basename | xargs)"
  fi
done
expect_logs_private
echo "server-accounts: own accounts, private logs and sockets, no credential logged"

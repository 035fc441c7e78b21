#!/bin/bash
# The inside of scripts/serve.sh, run by tunora-private-run in a private
# mount namespace (fresh /tmp and /var/services): seeds the
# demo appliance (or, with --music, serves a listener's own folder:
# web/server/own-music.sh), starts the radio server with its feeds, lighttpd and nginx
# in front, and stops them all again. serve.sh passes its settings as TUNORA_SERVE_*.
set -euo pipefail
top=$TUNORA_SERVE_TOP
build=$TUNORA_SERVE_BUILD
listen=$TUNORA_SERVE_LISTEN
port=$TUNORA_SERVE_PORT
run=$TUNORA_SERVE_RUN
cgi_user=${TUNORA_SERVE_CGI_USER:-}
target=${TUNORA_SERVE_TARGET:-native}
programs=${TUNORA_SERVE_PROGRAMS:-$build}
per_address=$TUNORA_SERVE_PER_ADDRESS
tls=${TUNORA_SERVE_TLS:-0}
workers=${TUNORA_SERVE_WORKERS:-4}
music=${TUNORA_SERVE_MUSIC:-}
data=${TUNORA_SERVE_DATA:-}
admin=${TUNORA_SERVE_ADMIN:-admin}
media=$build/web-demo-media
# The servers' own accounts where serve.sh is really root; in a user
# namespace of one mapped account, icecast2 (which refuses root) and the
# feeds take nobody, and nginx's workers stay as they are.
web_user=${TUNORA_SERVE_WEB_USER:-}
radio_user=${TUNORA_SERVE_RADIO_USER:-nobody}
feed_user=${TUNORA_SERVE_FEED_USER:-nobody}
radio_group=$(id -g "$radio_user")
feed_group=$(id -g "$feed_user")

# The machine's /tmp and /var/services must stay untouched.
if [ "${TUNORA_PRIVATE_MOUNTS:-}" != 1 ]; then
  echo "run-demo-server: run it through tunora-private-run (scripts/serve.sh does)" >&2
  exit 2
fi
cd /

# A loopback port nobody listens on now, below the kernel's range for the
# ports of outgoing connections: on a busy loopback those are held by
# clients, so nothing answers there and yet a listener cannot bind.
outgoing_low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2> /dev/null || echo 32768)
free_port() {
  local candidate
  while :; do
    if [ "$outgoing_low" -gt 12000 ]; then
      candidate=$((10000 + RANDOM % (outgoing_low - 10000)))
    else
      candidate=$((20000 + RANDOM % 40000))
    fi
    if ! (exec 3<> "/dev/tcp/127.0.0.1/$candidate") 2> /dev/null; then
      echo "$candidate"
      return
    fi
  done
}
secret() { head -c 24 /dev/urandom | base64 | tr -d '/+='; }

work=/tmp/tunora-web
logs=$work/logs
root=$work/appliance
docroot=$work/docroot
mkdir -p "$docroot"
# The logs folder is root's, so no server can plant a link at a log's name
# (nginx's log reopen would chown what it points at); each log is made
# here, 0640, owned by root or by the one server that opens it itself.
install -d -m 0711 "$logs"
new_log() { install -m 0640 ${2:+-o "$2"} /dev/null "$logs/$1"; }
for log in icecast-out lighttpd-out lighttpd-error lighttpd-access workers \
  nginx-out nginx-start nginx-error nginx-access openssl; do
  new_log "$log.log"
done
new_log icecast-access.log "$radio_user"
new_log icecast-error.log "$radio_user"
# The programs' own state (login throttle, session lock queue, cover cache):
# a folder of the CGI account's own that no other account may enter.
state=$work/state
install -d -m 0700 ${cgi_user:+-o "$cgi_user"} "$state"

# --- stopping -------------------------------------------------------------------
# Every process of the run shares this private mount namespace, also one
# whose parent is gone (a worker its keeper restarted while it stopped):
# that, not the list of children, is what has to be gone at the end.
run_namespace=$(ps -o mntns= -p $$ | tr -d ' ')
# run_processes: their ids, but for this script and the scan itself.
run_processes() {
  local scan=$BASHPID
  ps -e -o pid=,ppid=,mntns= |
    awk -v ns="$run_namespace" -v top=$$ -v scan="$scan" '$3 == ns && $1 != top && $1 != scan && $2 != scan { print $1 }'
}
# gone_within TENTHS: true once nothing of the run is left.
gone_within() {
  local tries=$1
  while [ -n "$(run_processes)" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}
# Each server its SIGTERM first, then whatever else is left; what still runs
# after three and a half seconds is frozen (so no keeper starts another worker) and killed.
pids=()
stop_all() {
  trap '' INT TERM
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  # kill, the builtin: a command of its own would be one of the run.
  if ! gone_within 25; then
    kill $(run_processes) 2> /dev/null || true
    if ! gone_within 10; then
      kill -STOP $(run_processes) 2> /dev/null || true
      kill -KILL $(run_processes) 2> /dev/null || true
      gone_within 10 || echo "serve: processes of the run are still there:" $(run_processes) >&2
    fi
  fi
  for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  pids=()
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# started PID URL [SOCKET]: true once the server answers HTTP at URL (over
# the unix socket SOCKET if given), false when it died first or stays silent
# for ten seconds.
started() {
  local pid=$1 url=$2 tries=100
  until curl -sk -o /dev/null --max-time 2 ${3:+--unix-socket "$3"} "$url"; do
    kill -0 "$pid" 2> /dev/null || return 1
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}
# give_up WHAT LOG: the server would not start.
give_up() {
  echo "serve: $1 did not start; its log:" >&2
  cat "$logs"/"$2"*.log >&2 2> /dev/null || true
  exit 1
}

# --- the radio server and its feeds -----------------------------------------
source_password=$(secret)
# Its web root holds one page of our own (web/server/radio-web), copied
# where the radio server's account reads it.
install -d -m 0755 "$work/radio-web"
install -m 0644 "$top/web/server/radio-web/now-playing.xsl" "$work/radio-web/"
start_radio_server() {
  # icecast2 refuses to run as root.
  setpriv --reuid="$radio_user" --regid="$radio_group" --clear-groups icecast2 -c "$work/icecast.xml" \
    >> "$logs/icecast-out.log" 2>&1 &
  radio_pid=$!
  pids+=("$radio_pid")
}
# A port taken meanwhile, or a failed start, gets another try.
for attempt in 1 2 3; do
  radio_port=$(free_port)
  radio_origin=http://127.0.0.1:$radio_port
  sed -e "s|@PORT@|$radio_port|" -e "s|@SOURCE_PASSWORD@|$source_password|" \
    -e "s|@ADMIN_PASSWORD@|$(secret)|" -e "s|@LOGDIR@|$logs|" -e "s|@WEBROOT@|$work/radio-web|" \
    "$top/web/server/icecast.xml.in" > "$work/icecast.xml"
  chmod 0600 "$work/icecast.xml"
  chown "$radio_user" "$work/icecast.xml"
  start_radio_server
  if started "$radio_pid" "$radio_origin/"; then break; fi
  kill "$radio_pid" 2> /dev/null || true
  wait "$radio_pid" 2> /dev/null || true
  [ "$attempt" -lt 3 ] || give_up "the radio server (icecast2)" icecast
done

# The target's programs run under qemu-user, which finds the target's loader
# and libc below this folder. lighttpd names the emulator as the programs'
# interpreter (cgi.assign) and hands it the folder in QEMU_LD_PREFIX: that
# needs no binfmt_misc registration, which would change the whole machine.
# The native build leaves both empty.
emulator=
ld_prefix=
if [ "$target" = powerpc ]; then
  emulator=$(command -v qemu-ppc) || { echo "serve: qemu-ppc is missing (Debian package qemu-user)" >&2; exit 1; }
  ld_prefix=/usr/powerpc-linux-gnu
fi
run_program() { if [ -n "$emulator" ]; then QEMU_LD_PREFIX=$ld_prefix "$emulator" "$@"; else "$@"; fi; }

# --- the appliance -----------------------------------------------------------
# The users' passwords are the server account's alone: the list is made at
# 0600 before the seeding tool writes it (its JSON twin it makes 0600 itself).
install -m 0600 /dev/null "$work/users.txt"
if [ -n "$music" ]; then
  source "$top/web/server/own-music.sh"
  own_music_appliance > "$work/users.txt"
else
  run_program "$programs/web/demo/tunora-web-seed" --root "$root" --media "$media" --radio-origin "$radio_origin" \
    --users-out "$work/users.json" --songs-out "$work/songs.json" > "$work/users.txt"
  ln -s "$root/music/shared" /var/services/music
  if [ -n "$cgi_user" ]; then chown -R "$cgi_user:" "$root"; fi
fi
if [ -n "$music" ]; then
  own_music_scan
  pids+=("$own_music_scanner")
fi

# ezstream feeds each station in real time from a config of mode 0600, so
# the source password is on no command line (any account reads those).
# The feeds run as their own account, which need not reach the clone (one below a private
# home): they play copies in the server's own folder.
mounts=(lantern.mp3 harbour.mp3 okto.mp3)
stations=$work/stations
mkdir -p "$stations"
declare -A feed_pid=()
start_feed() {
  local mount=$1
  setpriv --reuid="$feed_user" --regid="$feed_group" --clear-groups ezstream -q -c "$work/feed-${mount%.mp3}.xml" \
    >> "$logs/feed-${mount%.mp3}.log" 2>&1 &
  feed_pid[$mount]=$!
  pids+=($!)
}
for mount in "${mounts[@]}"; do
  install -m 0644 "$media/radio/$mount" "$stations/$mount"
  feed=$work/feed-${mount%.mp3}.xml
  new_log "feed-${mount%.mp3}.log"
  sed -e "s|@PORT@|$radio_port|" -e "s|@SOURCE_PASSWORD@|$source_password|" -e "s|@MOUNT@|$mount|" \
    -e "s|@FILE@|$stations/$mount|" "$top/web/server/ezstream.xml.in" > "$feed"
  chmod 0600 "$feed"
  chown "$feed_user" "$feed"
  start_feed "$mount"
done
# station_plays MOUNT: a stream never ends, so the status of its answer is
# what tells.
station_plays() {
  [ "$(curl -s -o /dev/null --max-time 0.3 -w '%{http_code}' "$radio_origin/$1")" = 200 ]
}
# Ready means every station plays: a listener's first connection gets its
# burst at once instead of a 404 or a wait for the feed. icecast2 has been
# seen to die of a segmentation fault as its sources connect, rarely: then
# it starts again on its port (the seeded stations name it) with every feed,
# and a feed that gave up on its first connection starts again too.
for round in 1 2 3; do
  waiting=("${mounts[@]}")
  tries=100
  while [ ${#waiting[@]} -gt 0 ] && [ "$tries" -gt 0 ]; do
    still=()
    for mount in "${waiting[@]}"; do station_plays "$mount" || still+=("$mount"); done
    waiting=("${still[@]}")
    [ ${#waiting[@]} -gt 0 ] || break
    tries=$((tries - 1))
    sleep 0.1
  done
  [ ${#waiting[@]} -gt 0 ] || break
  [ "$round" -lt 3 ] || give_up "the radio feed for ${waiting[0]} (ezstream)" "feed-${waiting[0]%.mp3}"
  if ! kill -0 "$radio_pid" 2> /dev/null; then
    echo "serve: the radio server (icecast2) died as its feeds connected; starting it again" >&2
    for mount in "${mounts[@]}"; do kill "${feed_pid[$mount]}" 2> /dev/null || true; done
    for mount in "${mounts[@]}"; do wait "${feed_pid[$mount]}" 2> /dev/null || true; done
    wait "$radio_pid" 2> /dev/null || true
    start_radio_server
    started "$radio_pid" "$radio_origin/" || give_up "the radio server (icecast2)" icecast
    waiting=("${mounts[@]}")
  fi
  for mount in "${waiting[@]}"; do
    if ! kill -0 "${feed_pid[$mount]}" 2> /dev/null; then
      wait "${feed_pid[$mount]}" 2> /dev/null || true
      start_feed "$mount"
    fi
  done
done

# What nginx sends a listener before a station (see nginx.conf.in): a fifth
# of a second of silence in whole frames of the stations' format, with no
# tag that would give the stream a length.
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i anullsrc=r=44100:cl=stereo -t 0.2 -f wav - |
  lame --quiet -t -b 128 - "$work/radio-intro.mp3"

# --- the web server ------------------------------------------------------------
# The page's files, copied: nginx serves them itself, as its own account,
# with the gzip copies made here. A change to web/www shows after a restart.
if [ -d "$top/web/www" ]; then
  cp -r "$top/web/www/." "$docroot/"
  bash "$top/web/server/precompress.sh" "$docroot"
fi
webui=$docroot/3rdparty/Tunora/webUI
mkdir -p "$webui"
for program in "$programs"/web/cgi/*.cgi; do ln -sf "$program" "$webui/"; done

# lighttpd listens on a unix socket in a folder only root and nginx's
# account may enter: no other local account can reach it and send its own
# X-Forwarded-For. lighttpd takes the client's address from that header
# (mod_extforward), so the programs see it as REMOTE_ADDR.
backend_dir=$work/backend
web_group=
if [ -n "$web_user" ]; then web_group=$(id -gn "$web_user"); fi
install -d -m 0710 ${web_group:+-g "$web_group"} "$backend_dir"
backend_socket=$backend_dir/lighttpd.sock
rm -f "$backend_socket"
sed -e "s|@SOCKET@|$backend_socket|" -e "s|@DOCROOT@|$docroot|" -e "s|@LOGDIR@|$logs|" \
  -e "s|@SIM_ROOT@|$root|" -e "s|@CGI_USER@|$cgi_user|" -e "s|@RADIO_ORIGIN@|$radio_origin|" \
  -e "s|@STATE_DIR@|$state|" \
  -e "s|@CGI_INTERPRETER@|$emulator|" -e "s|@QEMU_LD_PREFIX@|$ld_prefix|" \
  "$top/web/server/lighttpd.conf.in" > "$work/lighttpd.conf"
lighttpd -tt -f "$work/lighttpd.conf" > /dev/null
lighttpd -D -f "$work/lighttpd.conf" >> "$logs/lighttpd-out.log" 2>&1 &
web_pid=$!
started "$web_pid" http://lighttpd/ "$backend_socket" || give_up lighttpd lighttpd
# The socket is root's (lighttpd made it, 0660): nginx's account gets in by
# its group. The folder is root's, so nobody can swap the socket.
if [ -n "$web_group" ]; then chgrp -h "$web_group" "$backend_socket"; fi
pids+=("$web_pid")

# nginx's workers run as their own account where we are really root.
nginx_user=
if [ -n "$web_user" ]; then nginx_user="user $web_user $(id -gn "$web_user");"; fi

# --- the worker pools ------------------------------------------------------------
# The programs a phone calls often run as pools of single-threaded FastCGI
# workers that nginx talks to directly (the measured cost of fork and exec
# was most of a request). spawn-fcgi makes each pool's socket, owned by
# nginx's account and mode 0600, and starts multiwatch on it, which forks
# the workers, restarts one that dies, and gives a slot up when its worker
# dies within a second of its start three times in a row (a program that
# cannot start is not started forever). Each worker takes its settings from
# the environment it starts with, never from a request. The login (which
# pauses a second), the logout and the playlist edits stay CGI programs of
# lighttpd.
pool_dir=$work/pools
mkdir -p -m 0711 "$pool_dir"
pools=()
for name in session menu browse search queue stream getcover rest; do
  [ -x "$programs/web/cgi/$name.cgi" ] && pools+=("$name")
done
socket_owner=()
pool_keepers=()
if [ -n "$web_user" ]; then socket_owner=(-U "$web_user" -G "$web_group"); fi
for name in "${pools[@]}"; do
  rm -f "$pool_dir/$name.sock"
  env -i PATH=/usr/bin:/bin TUNORA_TRUSTED_PROXIES=127.0.0.1 TUNORA_SIM_ROOT="$root" \
    TUNORA_CGI_USER="$cgi_user" TUNORA_WEB_STATE_DIR="$state" TUNORA_RADIO_ORIGIN="$radio_origin" \
    TUNORA_WEB_POOL_WORKERS="$workers" \
    QEMU_LD_PREFIX="$ld_prefix" \
    setsid spawn-fcgi -n -s "$pool_dir/$name.sock" -M 0600 "${socket_owner[@]}" -- \
    /usr/bin/multiwatch -f "$workers" -r 3 -t 1000 -s TERM -- $emulator "$programs/web/cgi/$name.cgi" \
    >> "$logs/workers.log" 2>&1 &
  pids+=($!)
  # spawn-fcgi -n becomes multiwatch, whose children are the workers. Its
  # own session keeps the terminal's Ctrl-C from killing workers in the
  # middle of an answer (and multiwatch restarting them while it stops):
  # the pools stop when stop_all asks them.
  pool_keepers+=("$name:$!")
done
mkdir -p "$work/nginx"
radio_mounts=$(printf '%s|' "${mounts[@]}" | sed -e 's/[.]/[.]/g' -e 's/|$//')
pool_names=$(printf '%s|' "${pools[@]}" | sed -e 's/|$//')
# With --tls, nginx speaks HTTPS only, with a certificate made for this run
# (its key readable by root alone; nginx reads it before it lowers its
# workers' rights).
tls_listen=
tls_settings=
scheme=http
if [ "$tls" = 1 ]; then
  (umask 077 && openssl req -x509 -newkey rsa:2048 -nodes -days 7 -subj /CN=localhost \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1" -keyout "$work/tls.key" -out "$work/tls.crt" \
    2> "$logs/openssl.log") || give_up "the certificate (openssl)" openssl
  tls_listen=' ssl'
  tls_settings="ssl_certificate $work/tls.crt; ssl_certificate_key $work/tls.key;"
  scheme=https
fi
# nginx's error log names a request's whole line, query and all: it goes
# through a pipe, and what reaches the file has the values of credentials
# (p, t, s, apiKey, password, any name with %-escapes) cut out, as the
# access log's format does (nginx.conf.in). Each nginx that opens the pipe
# (the check of the settings, then the server) finds a reader there.
error_pipe=$work/nginx-error.pipe
mkfifo -m 0600 "$error_pipe"
while :; do
  sed -u -E 's/([?&]([pts]|apikey|password|[^=&" ]*%[^=&" ]*)=)[^&" ]*/\1-/gI' < "$error_pipe" >> "$logs/nginx-error.log"
done &
pids+=($!)
# The .br copies go out where nginx has the module that sends them (Debian's
# libnginx-mod-http-brotli-static); elsewhere gzip alone.
brotli_module=/usr/lib/nginx/modules/ngx_http_brotli_static_module.so
[ -f "$brotli_module" ] || brotli_module=
start_front_proxy() {
  local address
  case "$listen" in *:*) address="[$listen]:$1" ;; *) address="$listen:$1" ;; esac
  sed -e "s|@LISTEN_ADDRESS@|$address|" -e "s|@BACKEND_SOCKET@|$backend_socket|" -e "s|@WORK@|$work|g" \
    -e "s|@LOGDIR@|$logs|" -e "s|@ERROR_LOG@|$error_pipe|" -e "s|@USER@|$nginx_user|" -e "s|@PER_ADDRESS@|$per_address|" \
    -e "s|@RADIO_PORT@|$radio_port|" -e "s#@RADIO_MOUNTS@#$radio_mounts#" \
    -e "s|@POOL_DIR@|$pool_dir|g" -e "s#@POOLS@#$pool_names#" -e "s|@DOCROOT@|$docroot|" \
    -e "s|@BROTLI_MODULE@|${brotli_module:+load_module $brotli_module;}|" -e "s|@TLS_LISTEN@|$tls_listen|" -e "s|@TLS_SETTINGS@|$tls_settings|" \
    "$top/web/server/nginx.conf.in" > "$work/nginx.conf"
  cp "$top/web/server/fastcgi-params.conf" "$top/web/server/refusals.conf" "$work/"
  sed -e "s|@BROTLI_STATIC@|${brotli_module:+brotli_static on;}|" "$top/web/server/page-files.conf" \
    > "$work/page-files.conf"
  # -e: what nginx reports before it has read its settings goes to the
  # run's logs too, not to the machine's compiled-in error log.
  nginx -q -t -e "$logs/nginx-start.log" -p "$work/nginx" -c "$work/nginx.conf" 2> "$logs/nginx-out.log" ||
    give_up "nginx" nginx
  nginx -e "$logs/nginx-start.log" -p "$work/nginx" -c "$work/nginx.conf" >> "$logs/nginx-out.log" 2>&1 &
  front_pid=$!
}
case "$listen" in 0.0.0.0 | '::' | '[::]') local_host=127.0.0.1 ;; *:*) local_host="[$listen]" ;; *) local_host=$listen ;; esac
for attempt in 1 2 3 4 5; do
  front_port=$port
  if [ "$port" = 0 ]; then front_port=$(free_port); fi
  start_front_proxy "$front_port"
  url=$scheme://$local_host:$front_port
  if started "$front_pid" "$url/"; then break; fi
  kill "$front_pid" 2> /dev/null || true
  wait "$front_pid" 2> /dev/null || true
  # A port of the user's choice that is taken stays taken.
  [ "$attempt" -lt 5 ] && [ "$port" = 0 ] || give_up "nginx (port $front_port)" nginx
done
pids+=("$front_pid")
port=$front_port

# Every pool has its workers listening: a session check of each answers
# (401 without a session). A pool's first workers under emulation take a
# while to start.
for name in "${pools[@]}"; do
  tries=300
  until [ "$(curl -sk -o /dev/null --max-time 5 -w '%{http_code}' "$url/3rdparty/Tunora/webUI/$name.cgi")" != 503 ] ||
    [ "$tries" = 0 ]; do
    tries=$((tries - 1))
    sleep 0.1
  done
  [ "$tries" -gt 0 ] || give_up "the worker pool of $name.cgi" workers
done

# --- ready ---------------------------------------------------------------------
echo
echo "The Tunora mobile front end is at $url/"
if [ "$listen" != 127.0.0.1 ] && [ "$tls" = 1 ]; then
  echo "Listening on $listen: open https://<this machine's address>:$port/ on the phone and accept this run's"
  echo "certificate (SHA-256 $(openssl x509 -in "$work/tls.crt" -noout -fingerprint -sha256 | cut -d= -f2))."
elif [ "$listen" != 127.0.0.1 ]; then
  echo "WARNING: listening on $listen: anyone who reaches this machine's network can use it, over plain"
  echo "HTTP (the session cookie is readable on the wire). Open http://<this machine's address>:$port/ on the phone."
fi
cat "$work/users.txt"
echo "Logs: $logs (inside the private /tmp)"

if [ -n "$run" ]; then
  status=0
  TUNORA_WEB_URL=$url TUNORA_SIM_ROOT=$root TUNORA_TOOL=$build/tools/tunora TUNORA_BUILD_DIR=$programs \
    TUNORA_DEMO_USERS=$(cat "$work/users.json") TUNORA_DEMO_SONGS=$(cat "$work/songs.json") \
    TUNORA_WEB_LOGS=$logs TUNORA_WEB_DOCROOT=$docroot TUNORA_WEB_SERVER_PID=$web_pid \
    TUNORA_WEB_RADIO_CONFIG=$work/icecast.xml TUNORA_WEB_PER_ADDRESS=$per_address \
    TUNORA_WEB_TARGET=$target TUNORA_WEB_CONF=$work/lighttpd.conf TUNORA_WEB_NATIVE_PROGRAMS=$build/web/cgi \
    TUNORA_WEB_STATE_DIR=$state TUNORA_WEB_POOL_DIR=$pool_dir \
    TUNORA_WEB_POOLS="${pools[*]}" TUNORA_WEB_POOL_KEEPERS="${pool_keepers[*]}" TUNORA_WEB_WORKERS=$workers \
    bash -c "$run" || status=$?
  exit "$status"
fi
echo "Press Ctrl-C to stop."
wait -n "$web_pid" "$front_pid"

#!/bin/bash
# The inside of scripts/serve.sh, run by tunora-private-run in a private
# mount namespace (fresh /tmp and /var/services): seeds the
# demo appliance, starts the radio server with its feeds and lighttpd,
# and stops them all again. serve.sh passes its settings as TUNORA_SERVE_*.
set -euo pipefail
top=$TUNORA_SERVE_TOP
build=$TUNORA_SERVE_BUILD
listen=$TUNORA_SERVE_LISTEN
port=$TUNORA_SERVE_PORT
run=$TUNORA_SERVE_RUN
cgi_user=${TUNORA_SERVE_CGI_USER:-}
target=${TUNORA_SERVE_TARGET:-native}
programs=${TUNORA_SERVE_PROGRAMS:-$build}
media=$build/web-demo-media

# The machine's /tmp and /var/services must stay untouched.
if [ "${TUNORA_PRIVATE_MOUNTS:-}" != 1 ]; then
  echo "run-demo-server: run it through tunora-private-run (scripts/serve.sh does)" >&2
  exit 2
fi
cd /

# A loopback port nobody listens on now.
free_port() {
  local candidate
  while :; do
    candidate=$((20000 + RANDOM % 40000))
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
mkdir -p "$logs" "$docroot"

pids=()
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  pids=()
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# started PID URL: true once the server answers HTTP at URL, false when it
# died first or stays silent for ten seconds.
started() {
  local pid=$1 url=$2 tries=100
  until curl -s -o /dev/null --max-time 2 "$url"; do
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
chown nobody "$logs"
# A port taken meanwhile, or a failed start, gets another try.
for attempt in 1 2 3; do
  radio_port=$(free_port)
  radio_origin=http://127.0.0.1:$radio_port
  sed -e "s|@PORT@|$radio_port|" -e "s|@SOURCE_PASSWORD@|$source_password|" \
    -e "s|@ADMIN_PASSWORD@|$(secret)|" -e "s|@LOGDIR@|$logs|" \
    "$top/web/server/icecast.xml.in" > "$work/icecast.xml"
  chmod 0600 "$work/icecast.xml"
  chown nobody "$work/icecast.xml"
  # icecast2 refuses to run as root.
  setpriv --reuid=nobody --regid=nogroup --clear-groups icecast2 -c "$work/icecast.xml" \
    >> "$logs/icecast-out.log" 2>&1 &
  radio_pid=$!
  if started "$radio_pid" "$radio_origin/status-json.xsl"; then break; fi
  kill "$radio_pid" 2> /dev/null || true
  wait "$radio_pid" 2> /dev/null || true
  [ "$attempt" -lt 3 ] || give_up "the radio server (icecast2)" icecast
done
pids+=("$radio_pid")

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
run_program "$programs/web/demo/tunora-web-seed" --root "$root" --media "$media" --radio-origin "$radio_origin" \
  --users-out "$work/users.json" --songs-out "$work/songs.json" > "$work/users.txt"
ln -s "$root/music/shared" /var/services/music
if [ -n "$cgi_user" ]; then chown -R "$cgi_user:" "$root"; fi

for mount in lantern harbour okto; do
  ffmpeg -nostdin -hide_banner -loglevel error -re -stream_loop -1 -i "$media/radio/$mount.mp3" \
    -c copy -content_type audio/mpeg -f mp3 \
    "icecast://source:$source_password@127.0.0.1:$radio_port/$mount.mp3" > "$logs/feed-$mount.log" 2>&1 &
  pids+=($!)
done

# --- the web server ------------------------------------------------------------
if [ -d "$top/web/www" ]; then cp -rs "$top/web/www/." "$docroot/"; fi
webui=$docroot/3rdparty/Tunora/webUI
mkdir -p "$webui"
for program in "$programs"/web/cgi/*.cgi; do ln -sf "$program" "$webui/"; done

start_web_server() {
  sed -e "s|@LISTEN@|$listen|" -e "s|@PORT@|$1|" -e "s|@DOCROOT@|$docroot|" -e "s|@LOGDIR@|$logs|" \
    -e "s|@SIM_ROOT@|$root|" -e "s|@CGI_USER@|$cgi_user|" -e "s|@RADIO_ORIGIN@|$radio_origin|" \
    -e "s|@RADIO_PORT@|$radio_port|" -e "s|@CGI_INTERPRETER@|$emulator|" -e "s|@QEMU_LD_PREFIX@|$ld_prefix|" \
    "$top/web/server/lighttpd.conf.in" > "$work/lighttpd.conf"
  lighttpd -tt -f "$work/lighttpd.conf" > /dev/null
  lighttpd -D -f "$work/lighttpd.conf" > "$logs/lighttpd-out.log" 2>&1 &
  web_pid=$!
}
case "$listen" in 0.0.0.0 | '::' | '[::]') local_host=127.0.0.1 ;; *:*) local_host="[$listen]" ;; *) local_host=$listen ;; esac
for attempt in 1 2 3; do
  web_port=$port
  if [ "$port" = 0 ]; then web_port=$(free_port); fi
  start_web_server "$web_port"
  url=http://$local_host:$web_port
  if started "$web_pid" "$url/"; then break; fi
  kill "$web_pid" 2> /dev/null || true
  wait "$web_pid" 2> /dev/null || true
  # A port of the user's choice that is taken stays taken.
  [ "$attempt" -lt 3 ] && [ "$port" = 0 ] || give_up "lighttpd (port $web_port)" lighttpd
done
pids+=("$web_pid")
port=$web_port

# --- ready ---------------------------------------------------------------------
echo
echo "The Tunora mobile front end is at $url/"
if [ "$listen" != 127.0.0.1 ]; then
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
    TUNORA_WEB_TARGET=$target TUNORA_WEB_CONF=$work/lighttpd.conf TUNORA_WEB_NATIVE_PROGRAMS=$build/web/cgi \
    bash -c "$run" ||
    status=$?
  exit "$status"
fi
echo "Press Ctrl-C to stop."
wait "$web_pid"

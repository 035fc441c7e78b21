#!/bin/bash
# The mobile web front end on a fresh demo appliance, in one command:
# installs what it needs (Debian 12, as root), builds, makes the demo music,
# and runs nginx in front of the programs' worker pools and of lighttpd (the
# page and the other programs), and the radio server, in a private /tmp and
# /var, so the machine's own files stay untouched.
#
#   bash scripts/serve.sh [--port N] [--listen ADDRESS] [--build-dir DIR] [--target CPU] [--run 'COMMAND']
#                         [--per-address N] [--workers N] [--tls]
#                         [--music DIR [--data DIR] [--admin NAME]]
#
# --port N          the web server's port (default 8080; 0 picks a free one)
# --listen ADDRESS  the address to listen on (default 127.0.0.1); another
#                   one lets a phone on the same network in
# --run 'COMMAND'   once the server answers, runs COMMAND (bash -c) beside
#                   it, then stops everything and exits with COMMAND's code
# --build-dir DIR   the build tree (default build/release)
# --target CPU      native (default), or powerpc: the library, the stand-in,
#                   the seeding tool and the programs and workers of the
#                   appliance's CPU (the tree build/ppc), run under
#                   qemu-user; nginx, lighttpd, icecast2 and its ezstream
#                   feeds stay native
# --per-address N   requests one client address may have in flight at once
#                   (default 32; a load test from one address needs more)
# --workers N       worker processes in each pool of the programs a phone
#                   calls often (default 4)
# --tls             HTTPS only, with a self-signed certificate made for the
#                   run (the browser warns about it once)
# --music DIR       serves the folder DIR as the shared music library instead
#                   of the demo; DIR is only read, never written
# --data DIR        with --music: the folder of the server's state (users,
#                   playlists, the music database, ...), kept from one start
#                   to the next (default /var/lib/tunora, made mode 0700)
# --admin NAME      with --music: the administrator the first start on an
#                   empty data folder makes (default admin); its password is
#                   printed once
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

port=8080
listen=127.0.0.1
build=build/release
target=native
run=
per_address=32
workers=4
tls=0
music=
data=
admin=
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=${2:?--port needs a number}; shift 2 ;;
    --listen) listen=${2:?--listen needs an address}; shift 2 ;;
    --build-dir) build=${2:?--build-dir needs a folder}; shift 2 ;;
    --run) run=${2:?--run needs a command}; shift 2 ;;
    --target) target=${2:?--target needs native or powerpc}; shift 2 ;;
    --per-address) per_address=${2:?--per-address needs a number}; shift 2 ;;
    --workers) workers=${2:?--workers needs a number}; shift 2 ;;
    --tls) tls=1; shift ;;
    --music) music=${2:?--music needs a folder}; shift 2 ;;
    --data) data=${2:?--data needs a folder}; shift 2 ;;
    --admin) admin=${2:?--admin needs a name}; shift 2 ;;
    # The comment block at the top of this file, and nothing after it.
    -h | --help) awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "serve: unknown argument: $1 (try --help)" >&2; exit 2 ;;
  esac
done
case "$port" in '' | *[!0-9]*) echo "serve: --port takes a number" >&2; exit 2 ;; esac
if [ "$port" -gt 65535 ]; then echo "serve: --port takes a number up to 65535" >&2; exit 2; fi
case "$target" in native | powerpc) ;; *) echo "serve: --target takes native or powerpc" >&2; exit 2 ;; esac
case "$per_address" in '' | *[!0-9]* | 0) echo "serve: --per-address takes a number from 1" >&2; exit 2 ;; esac
case "$workers" in '' | *[!0-9]* | 0) echo "serve: --workers takes a number from 1" >&2; exit 2 ;; esac
source "$top/scripts/serve-music-options.sh"
check_music_options

bash scripts/install-deps.sh
mkdir -p "$build"
build=$(cd "$build" && pwd)
# Configured like the demo and the test command's native build, whose tree it
# shares by default; only the test command turns TUNORA_WERROR on.
bash scripts/configure.sh "$build"
cmake --build "$build" --target tunora tunora-sim tunora-private-run tunora-web-seed tunora_web_programs \
  "${music_targets[@]}" -j "$(nproc)"
# The programs the server hands requests to. The native tree still gives the
# private namespace's runner and the host tool the scenarios use.
programs=$build
if [ "$target" = powerpc ]; then
  bash scripts/ppc-build.sh build/ppc tunora-web-seed tunora_web_programs
  programs=$top/build/ppc
fi
bash web/demo/make-media.sh "$build/web-demo-media"

export TUNORA_SERVE_TOP=$top TUNORA_SERVE_BUILD=$build TUNORA_SERVE_PORT=$port
export TUNORA_SERVE_TARGET=$target TUNORA_SERVE_PROGRAMS=$programs
export TUNORA_SERVE_LISTEN=$listen TUNORA_SERVE_RUN=$run TUNORA_SERVE_PER_ADDRESS=$per_address
export TUNORA_SERVE_WORKERS=$workers TUNORA_SERVE_TLS=$tls
export TUNORA_SERVE_MUSIC=$music TUNORA_SERVE_DATA=$data TUNORA_SERVE_ADMIN=$admin
# Really root: the CGI programs can work as an unprivileged account (in an
# unprivileged user namespace there is only the one mapped user).
if [ "$(id -u)" = 0 ]; then export TUNORA_SERVE_CGI_USER=www-data; fi
# system_account NAME: a system account of that name and a group of its
# own, no home and no shell, made the first time. Another run making it at
# the same moment finds /etc/passwd locked: then it tries again.
system_account() {
  local tries=50
  until id -u "$1" > /dev/null 2>&1; do
    [ "$tries" -gt 0 ] || { echo "serve: cannot make the account $1" >&2; exit 1; }
    tries=$((tries - 1))
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$1" \
      2> /dev/null || sleep 0.2
  done
}
# Really root: nginx's workers, icecast2 and the radio feeds each run as an
# account that nothing else has, so none of them (nor a daemon of the
# machine's as nobody) can read another's memory, files or sockets.
if [ "$(id -u)" = 0 ]; then
  for account in tunora-web tunora-radio tunora-feed; do system_account "$account"; done
  export TUNORA_SERVE_WEB_USER=tunora-web TUNORA_SERVE_RADIO_USER=tunora-radio TUNORA_SERVE_FEED_USER=tunora-feed
fi
# Signals reach the inside directly: the runner execs it in place.
exec "$build/tools/private_mounts/tunora-private-run" --keep "$top" --keep "$build" --keep "$programs" \
  "${music_keeps[@]}" -- \
  bash "$top/web/server/run-demo-server.sh"
